// The exports over the signed-in character's live data: thin wrappers that check the host's
// arguments and call one query while holding the exports' lock.
#include "library/esi/assets.h"
#include "library/esi/download_holds.h"
#include "library/esi/industry_jobs.h"
#include "library/esi/market.h"
#include "library/esi/personal_orders.h"
#include "library/esi/transactions.h"
#include "library/export_support.h"
#include "library/exports.h"
#include "library/sso/oauth2.h"

QUARNELS_EXPORT double GetMarket(char** hub, char** item, short* sell, int* quantity) {
    return RunExport<double>(0.0, [&] {
        ExportLockScope lock;
        if (lock.Reentered() || !TextArgument(hub) || !TextArgument(item) || !sell || !quantity) return 0.0;
        return GetMarketPrice(HostTextArg(hub).Text(), HostTextArg(item).Text(), *sell != 0, *quantity);
    });
}

QUARNELS_EXPORT int GetProduction(char** item) {
    return RunExport<int>(0, [&] {
        ExportLockScope lock;
        if (lock.Reentered() || !TextArgument(item)) return 0;
        return GetProductionAmount(HostTextArg(item).Text());
    });
}

QUARNELS_EXPORT int GetAssets(char** item, char** container) {
    return RunExport<int>(0, [&] {
        ExportLockScope lock;
        if (lock.Reentered() || !TextArgument(item) || !TextArgument(container)) return 0;
        return GetAssetQuantity(HostTextArg(item).Text(), HostTextArg(container).Text());
    });
}

// A missing text (a null string pointer, where these exports allow it) is handed on as an empty one.
QUARNELS_EXPORT int GetPersonalOrders(char** hub, char** item, short* sell) {
    return RunExport<int>(0, [&] {
        ExportLockScope lock;
        if (lock.Reentered() || !sell) return 0;
        return GetPersonalOrderVolume(HostTextArg(hub).Text(), HostTextArg(item).Text(), *sell != 0);
    });
}

QUARNELS_EXPORT int GetTransactionAmount(char** item, char** hub, short* days, short* sold) {
    return RunExport<int>(0, [&] {
        ExportLockScope lock;
        if (lock.Reentered() || !item || !hub || !days || !sold) return 0;
        // Only 1 means sales; -1 (a macro's True) and every other value mean purchases. Kept as it
        // is: users' workbooks pass their flags this way.
        return GetTransactionQuantity(HostTextArg(item).Text(), HostTextArg(hub).Text(), int(*days), *sold == 1);
    });
}

QUARNELS_EXPORT int GetUser(BSTR* name) {
    return RunExport<int>(0, [&] {
        CString characterName;
        ExportLockScope lock;
        if (lock.Reentered()) return 0;
        // The explicit sign-in: offered even while one that just ended without a token is held.
        // The downloads that failed for want of it are tried again at once.
        if (g_OAuth.EndSignInHold()) EndEveryDownloadHold();
        // Only a character whose token can be sent is signed in: a refresh token that died since the
        // character was learnt leaves nobody, and asking for the token offers the sign-in.
        g_OAuth.GetAccessToken();
        const int id = g_OAuth.HasFreshAccessToken() ? g_OAuth.GetCharacterId(&characterName) : 0;
        if (characterName.IsEmpty()) characterName = "Not Authenticated";
        if (name) {
            // The name is UTF-8 as the sign-on service gives it; the host reads its own code page.
            BSTR hostName = MakeHostBstr(characterName);
            if (*name) SysFreeString(*name);
            *name = hostName;
        }
        return id;
    });
}
