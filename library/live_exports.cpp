// The exports over the signed-in character's live data: thin wrappers that check the host's
// arguments and call one query while holding the exports' lock. Each notes what was asked, for the
// reason GetAnswerState gives when the answer did not come from the data.
#include "library/esi/assets.h"
#include "library/esi/download_holds.h"
#include "library/esi/industry_jobs.h"
#include "library/esi/market.h"
#include "library/esi/personal_orders.h"
#include "library/esi/transactions.h"
#include "library/export_support.h"
#include "library/exports.h"
#include "library/sso/oauth2.h"

namespace {
// " at Jita", or nothing for an empty hub (every location).
CString AtHub(const CString& hub) { return hub.IsEmpty() ? CString() : " at " + hub; }
}  // namespace

QUARNELS_EXPORT double GetMarket(char** hub, char** item, short* sell, int* quantity) {
    return RunExport<double>("GetMarket", 0.0, [&](answer_state& answer) {
        ExportLockScope lock;
        if (lock.Reentered()) {
            NoteReentered(answer);
            return 0.0;
        }
        if (!TextArgument(hub)) NoteMissing(answer, "the hub");
        if (!TextArgument(item)) NoteMissing(answer, "the item");
        if (!sell) NoteMissing(answer, "the side");
        if (!quantity) NoteMissing(answer, "the quantity");
        if (answer.State() != kFromData) return 0.0;
        const HostTextArg hubText(hub), itemText(item);
        answer.asked.Format("%s at %s, %s orders", itemText.Utf8(), hubText.Utf8(), *sell ? "sell" : "buy");
        return GetMarketPrice(hubText.Text(), itemText.Text(), *sell != 0, *quantity, &answer);
    });
}

QUARNELS_EXPORT int GetProduction(char** item) {
    return RunExport<int>("GetProduction", 0, [&](answer_state& answer) {
        ExportLockScope lock;
        if (lock.Reentered()) {
            NoteReentered(answer);
            return 0;
        }
        if (!TextArgument(item)) {
            NoteMissing(answer, "the item");
            return 0;
        }
        const HostTextArg itemText(item);
        answer.asked = "production of " + itemText.Text();
        return GetProductionAmount(itemText.Text(), &answer);
    });
}

QUARNELS_EXPORT int GetAssets(char** item, char** container) {
    return RunExport<int>("GetAssets", 0, [&](answer_state& answer) {
        ExportLockScope lock;
        if (lock.Reentered()) {
            NoteReentered(answer);
            return 0;
        }
        if (!TextArgument(item)) NoteMissing(answer, "the item");
        if (!TextArgument(container)) NoteMissing(answer, "the container");
        if (answer.State() != kFromData) return 0;
        const HostTextArg itemText(item), containerText(container);
        answer.asked = itemText.Text() + (containerText.Text().IsEmpty() ? CString(" in any container")
                                                                         : " in containers named " + containerText.Text());
        return GetAssetQuantity(itemText.Text(), containerText.Text(), &answer);
    });
}

// A missing text (a null string pointer, where these exports allow it) is handed on as an empty one:
// an empty hub is every location, an empty item none.
QUARNELS_EXPORT int GetPersonalOrders(char** hub, char** item, short* sell) {
    return RunExport<int>("GetPersonalOrders", 0, [&](answer_state& answer) {
        ExportLockScope lock;
        if (lock.Reentered()) {
            NoteReentered(answer);
            return 0;
        }
        if (!sell) {
            NoteMissing(answer, "the side");
            return 0;
        }
        const HostTextArg hubText(hub), itemText(item);
        if (itemText.Missing())
            NoteMissing(answer, "the item");
        else
            answer.asked = itemText.Text() + (*sell ? " in your sell orders" : " in your buy orders") + AtHub(hubText.Text());
        return GetPersonalOrderVolume(hubText.Text(), itemText.Text(), *sell != 0, &answer);
    });
}

QUARNELS_EXPORT int GetTransactionAmount(char** item, char** hub, short* days, short* sold) {
    return RunExport<int>("GetTransactionAmount", 0, [&](answer_state& answer) {
        ExportLockScope lock;
        if (lock.Reentered()) {
            NoteReentered(answer);
            return 0;
        }
        if (!item) NoteMissing(answer, "the item");
        if (!hub) NoteMissing(answer, "the hub");
        if (!days) NoteMissing(answer, "the days");
        if (!sold) NoteMissing(answer, "the side");
        if (answer.State() != kFromData) return 0;
        const HostTextArg itemText(item), hubText(hub);
        // Only 1 means sales; -1 (a macro's True) and every other value mean purchases. Kept as it
        // is: users' workbooks pass their flags this way.
        const bool sales = *sold == 1;
        if (itemText.Missing())
            NoteMissing(answer, "the item");
        else
            answer.asked.Format("%s %s%s in the last %d days", itemText.Utf8(), sales ? "sold" : "bought",
                                static_cast<LPCSTR>(AtHub(hubText.Text())), int(*days));
        return GetTransactionQuantity(itemText.Text(), hubText.Text(), int(*days), sales, &answer);
    });
}

QUARNELS_EXPORT int GetUser(BSTR* name) {
    return RunExport<int>("GetUser", 0, [&](answer_state& answer) {
        CString characterName;
        ExportLockScope lock;
        if (lock.Reentered()) {
            NoteReentered(answer);
            return 0;
        }
        answer.asked = "the signed-in character";
        // The explicit sign-in: offered even while one that just ended without a token is held.
        // The downloads that failed for want of it are tried again at once.
        if (g_OAuth.EndSignInHold()) EndEveryDownloadHold();
        // Only a character whose token can be sent is signed in: a refresh token that died since the
        // character was learnt leaves nobody, and asking for the token offers the sign-in.
        g_OAuth.GetAccessToken();
        const bool tokenHeld = g_OAuth.HasFreshAccessToken();
        const int id = tokenHeld ? g_OAuth.GetCharacterId(&characterName) : 0;
        if (!tokenHeld)
            answer.Note(kNotSignedIn, NotSignedInReason());
        else if (id == 0)
            answer.Note(kNotSignedIn, "the sign-on service did not name the character");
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
