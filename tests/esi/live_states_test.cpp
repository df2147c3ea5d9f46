// GetAnswerState as a macro host calls it after each of the other exports: whether the answer came
// from the data (0), or why not: a name, hub or argument the library does not take (1), nobody signed
// in (2), data missing because a download failed or is held (3), a book that cannot cover the
// quantity (4). A program of its own: it begins without a sign-in and holds the web API at its end.
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/esi/live_host_suite.h"
#include "tests/support/asked_again.h"
#include "tests/support/esi_date.h"

namespace {

using livetest::Array;
using testsupport::AskedAgainBetween;
using LiveStates = livetest::LiveDataHost;
namespace esi = fakes::esi;

// One call of an export, which checks its own result, and the state and reason that follow it.
struct StateCase {
    // Runs the export and checks its return value inside, so a case checks both the result and the
    // state that follows.
    std::function<void()> call;
    int state;
    // The reason text is exact. An empty reason goes with state 0.
    std::string reason;
};

// Walks the states in order: first with no usable sign-in, then signed in with data for every
// download, then with the web API failing. The order matters because later cases rely on the
// sign-in and on the caches filled by earlier ones.
TEST_F(LiveStates, EveryExportTellsWhetherItsAnswerCameFromTheData) {
    // Each case is run and then compared with the state and reason LastAnswer reports for this
    // thread, so a case sees only the state left by its own call.
    const auto expectCases = [this](const std::vector<StateCase>& cases) {
        for (const StateCase& c : cases) {
            c.call();
            EXPECT_EQ(LastAnswer(), std::make_pair(c.state, c.reason));
        }
    };
    // Shorts and ints are passed by pointer, as the host passes them. sell is nonzero and buy is
    // zero, as in GetMarket's side.
    short sell = 1, buy = 0, days = 30, sold = 1, first = 1;
    int ten = 10;

    // Nobody signed in: the stored sign-in is refused and the browser's sign-in aborted. The first
    // download fails for want of a token, the others are held with the sign-in for its minute; the
    // chance is the base chance. GetUser offers the sign-in again, and its reason has no time.
    signOn_->SetTokenAnswer(400, "{\"error\":\"invalid_grant\"}");
    // The times before and after the call bound the moment of failure. The reason names a retry
    // time one minute later, checked to lie between before+60 and after+60.
    const time_t before = time(nullptr);
    EXPECT_EQ(x.GetMarket(HostText("Jita").Arg(), HostText("Tritanium").Arg(), &sell, &ten), 0.0);
    const time_t after = time(nullptr);
    const std::string aborted = "not signed in: the sign-in was aborted";
    // The market download fails for want of a token, and the browser sign-in that follows is
    // aborted.
    EXPECT_EQ(LastAnswer(), std::make_pair(2, AskedAgainBetween(LastAnswer().second,
                                                                "Tritanium at Jita, sell orders: " + aborted,
                                                                before + 60, after + 60)));
    // The assets download is held with the sign-in, so its reason carries a retry time within the
    // same window as the market's.
    EXPECT_EQ(x.GetAssets(HostText("Tritanium").Arg(), HostText("").Arg()), 0);
    EXPECT_EQ(LastAnswer(), std::make_pair(2, AskedAgainBetween(LastAnswer().second,
                                                                "Tritanium in any container: " + aborted,
                                                                before + 60, after + 60)));
    // Without the character's skills, the chance is the base 0.34, and the state still says nobody
    // is signed in.
    EXPECT_DOUBLE_EQ(x.GetInventionChance(HostText("Small Shield Extender II").Arg(), nullptr), 0.34);
    EXPECT_EQ(LastAnswer().first, 2);
    BSTR name = nullptr;
    // GetUser gives 0 and the text "Not Authenticated". It offers the sign-in again, and its
    // reason has no retry time.
    EXPECT_EQ(x.GetUser(&name), 0);
    EXPECT_EQ(TakeBstr(name), "Not Authenticated");
    EXPECT_EQ(LastAnswer(), std::make_pair(2, "the signed-in character: " + aborted));
    // Two aborted browser sign-ins: the one after the market download and the one GetUser offered.
    EXPECT_EQ(aborter_->Aborted(), 2);

    // Signed in, with data for every download.
    signOn_->SetTokenAnswer(200, fakes::FakeSignOn::TokenAnswer("fake-access", "fake-refresh"));
    const long long box = 1041000001001;
    // An hour ago lies within the 30-day window used below.
    const std::string anHourAgo = testsupport::EsiDate(time(nullptr) - 3600);
    api.Set("/markets/10000002/orders?order_type=sell&page=1&type_id=34", 200,
            Array({esi::MarketOrderRecord(60003760, 10, 5.0)}));
    api.Set("/markets/10000002/orders?order_type=buy&page=1&type_id=34", 200,
            Array({esi::MarketOrderRecord(60003760, 4, 4.0, true)}));
    api.Set("/characters/90000001/assets", 200, Array({esi::AssetRecord(34, 7, box)}));
    api.Set("/characters/90000001/assets/names", 200, Array({esi::AssetNameRecord(box, "Box")}));
    api.Set("/characters/90000001", 200, esi::CharacterRecord(98000001));
    // A 403 for the corporation's assets is tolerated and leaves the state at 0.
    api.Set("/corporations/98000001/assets", 403, esi::ErrorBody2026(403, "Character does not have required role(s)"));
    api.Set("/characters/90000001/orders", 200,
            Array({esi::CharacterOrderRecord(34, false, 9, 60003760), esi::CharacterOrderRecord(34, false, 4, 60008494)}));
    api.Set("/characters/90000001/wallet/transactions", 200,
            Array({esi::TransactionRecord(34, false, 5, 60003760, anHourAgo),
                   esi::TransactionRecord(34, false, 2, 60008494, anHourAgo)}));
    // Three runs of a job producing 380, the product whose production is asked below.
    api.Set("/characters/90000001/industry/jobs", 200, Array({esi::IndustryJobRecord(esi::kManufacturing, 1013, 380, 3)}));
    // Hydromagnetic Physics at level 3 is the only skill that counts: 0.34 × (1 + 3/30) = 0.374.
    api.Set("/characters/90000001/skills", 200, esi::SkillsAnswer({esi::SkillRecord(11443, 3)}));
    // With the token granted, GetUser returns the character and clears the state to 0 with an
    // empty reason.
    EXPECT_EQ(x.GetUser(nullptr), 90000001);
    EXPECT_EQ(LastAnswer(), std::make_pair(0, std::string()));

    // Arrays for Blueprint, sized 25, the same count as the material positions 1 to 25 named in a
    // reason below.
    SAFEARRAY* names = SafeArrayCreateVector(VT_BSTR, 0, 25);
    SAFEARRAY* amounts = SafeArrayCreateVector(VT_I4, 0, 25);
    // position26 is one past the last material, and datacore3 one past the last datacore, 2.
    short portion = 0, position26 = 26, datacore3 = 3;
    int zero = 0, eleven = 11, five = 5, minusOne = -1;
    // A material efficiency of 101 is above the upper bound of 100, which makes that case state 1.
    double me10 = 10.0, me101 = 101.0;
    const std::string notManufactured = "\"Tritanium\" is not manufactured";
    // Worked numbers from the data above: 10 sell units at 5.0 give 50. An empty hub counts orders
    // everywhere, 9 + 4 = 13. The empty hub's transactions are 5 + 2 = 7. A wrong hub falls back
    // to every location with state 1. Too few units give state 4.
    expectCases({
        // Answered from the data, 0 among them.
        {[&] { EXPECT_EQ(x.Test(HostText("abc").Arg()), 0); }, 0, ""},
        {[&] { EXPECT_EQ(TakeBstr(x.GetDLLVersion()), "1,0,0,7"); }, 0, ""},
        {[&] { EXPECT_DOUBLE_EQ(x.GetVolume(HostText("Tritanium").Arg()), 0.01); }, 0, ""},
        {[&] { EXPECT_EQ(x.Blueprint(HostText("Raven").Arg(), &names, &amounts, &portion), 1); }, 0, ""},
        {[&] { EXPECT_EQ(TakeBstr(x.GetMaterialName(HostText("Raven").Arg(), &first)), "Tritanium"); }, 0, ""},
        {[&] { EXPECT_EQ(x.GetMaterialAmount(HostText("Raven").Arg(), HostText("Tritanium").Arg(), &ten, &me10),
                         46800000); }, 0, ""},
        {[&] { EXPECT_EQ(x.GetMaterialAmount(HostText("Raven").Arg(), HostText("Veldspar").Arg(), &ten, &me10), 0); },
         0, ""},
        {[&] { EXPECT_EQ(x.GetMaterialTypes(HostText("Raven").Arg()), 10); }, 0, ""},
        {[&] { EXPECT_EQ(TakeBstr(x.GetInventionItem(HostText("Small Shield Extender II").Arg(), &first)),
                         "Datacore - Hydromagnetic Physics"); }, 0, ""},
        {[&] { EXPECT_EQ(x.GetInventionAmount(HostText("Small Shield Extender II").Arg(), HostText("Tritanium").Arg()), 0); },
         0, ""},
        {[&] { EXPECT_EQ(x.GetInventionRuns(HostText("Small Shield Extender II").Arg(), HostText("").Arg()), 10); }, 0, ""},
        {[&] { EXPECT_EQ(x.GetInventionME(HostText("Small Shield Extender II").Arg(), HostText("Process Decryptor").Arg()),
                         5); }, 0, ""},
        // 0.34 x (1 + 3 / 30) = 0.374.
        {[&] { EXPECT_DOUBLE_EQ(x.GetInventionChance(HostText("Small Shield Extender II").Arg(), nullptr), 0.374); },
         0, ""},
        {[&] { EXPECT_DOUBLE_EQ(x.GetMarket(HostText("jita").Arg(), HostText("Tritanium").Arg(), &sell, &ten), 50.0); },
         0, ""},
        {[&] { EXPECT_EQ(x.GetMarket(HostText("Jita").Arg(), HostText("Tritanium").Arg(), &sell, &zero), 0.0); }, 0, ""},
        {[&] { EXPECT_EQ(x.GetAssets(HostText("Tritanium").Arg(), HostText("box").Arg()), 7); }, 0, ""},
        {[&] { EXPECT_EQ(x.GetAssets(HostText("Tritanium").Arg(), HostText("Crate").Arg()), 0); }, 0, ""},
        {[&] { EXPECT_EQ(x.GetPersonalOrders(HostText("Jita").Arg(), HostText("Tritanium").Arg(), &sell), 9); }, 0, ""},
        {[&] { EXPECT_EQ(x.GetPersonalOrders(HostText("").Arg(), HostText("Tritanium").Arg(), &sell), 13); }, 0, ""},
        {[&] { EXPECT_EQ(x.GetPersonalOrders(HostText("Jita").Arg(), HostText("Tritanium").Arg(), &buy), 0); }, 0, ""},
        {[&] { EXPECT_EQ(x.GetTransactionAmount(HostText("Tritanium").Arg(), HostText("").Arg(), &days, &sold), 7); },
         0, ""},
        {[&] { EXPECT_EQ(x.GetProduction(HostText("Small Shield Extender II").Arg()), 3); }, 0, ""},
        {[&] { EXPECT_EQ(x.GetProduction(HostText("Raven").Arg()), 0); }, 0, ""},

        // Names the library does not know, missing arguments and arguments it cannot take; the
        // results stay as they were.
        {[&] { EXPECT_EQ(x.GetVolume(HostText("Tritanix").Arg()), 0.0); }, 1,
         "volume of Tritanix: no item is named \"Tritanix\""},
        {[&] { EXPECT_EQ(x.GetVolume(nullptr), 0.0); }, 1, "GetVolume: the item is missing"},
        {[&] { EXPECT_EQ(x.Blueprint(HostText("Tritanix").Arg(), &names, &amounts, &portion), 0); }, 1,
         "bill of materials of Tritanix: no item is named \"Tritanix\""},
        {[&] { EXPECT_EQ(x.Blueprint(HostText("Tritanium").Arg(), &names, &amounts, &portion), 1); }, 1,
         "bill of materials of Tritanium: " + notManufactured},
        {[&] { EXPECT_EQ(x.Blueprint(HostText("Raven").Arg(), &names, nullptr, &portion), 0); }, 1,
         "Blueprint: an array or the portion is missing"},
        {[&] { EXPECT_EQ(TakeBstr(x.GetMaterialName(HostText("Raven").Arg(), &position26)), "<null>"); }, 1,
         "material 26 of Raven: there is no material 26 (1 to 25)"},
        {[&] { EXPECT_EQ(x.GetMaterialAmount(HostText("Tritanium").Arg(), HostText("Pyerite").Arg(), &ten, &me10), 0); },
         1, "Pyerite for 10 Tritanium: " + notManufactured},
        {[&] { EXPECT_EQ(x.GetMaterialAmount(HostText("Raven").Arg(), HostText("Pyerit").Arg(), &ten, &me10), 0); }, 1,
         "Pyerit for 10 Raven: no item is named \"Pyerit\""},
        {[&] { EXPECT_EQ(x.GetMaterialAmount(HostText("Raven").Arg(), HostText("Pyerite").Arg(), &minusOne, &me10), 0); },
         1, "Pyerite for -1 Raven: the quantity -1 is below 0"},
        {[&] { EXPECT_EQ(x.GetMaterialAmount(HostText("Raven").Arg(), HostText("Pyerite").Arg(), &ten, &me101), 0); },
         1, "Pyerite for 10 Raven: the material efficiency 101 is above 100"},
        {[&] { EXPECT_EQ(x.GetMaterialTypes(HostText("Tritanium").Arg()), 0); }, 1,
         "materials of Tritanium: " + notManufactured},
        {[&] { EXPECT_EQ(TakeBstr(x.GetInventionItem(HostText("Small Shield Extender II").Arg(), &datacore3)), "<null>"); },
         1, "datacore 3 of invented Small Shield Extender II: there is no datacore 3 (1 or 2)"},
        {[&] { EXPECT_EQ(x.GetInventionAmount(HostText("Raven").Arg(), HostText("Tritanium").Arg()), 0); }, 1,
         "Tritanium for inventing Raven: \"Raven\" is not invented"},
        {[&] { EXPECT_EQ(x.GetInventionRuns(HostText("Small Shield Extender II").Arg(), HostText("Tritanium").Arg()), 10); },
         1, "runs of invented Small Shield Extender II with Tritanium: no decryptor is named \"Tritanium\""},
        {[&] { EXPECT_EQ(x.GetInventionME(HostText("Not An Item").Arg(), nullptr), 2); }, 1,
         "material efficiency of invented Not An Item: no item is named \"Not An Item\""},
        {[&] { EXPECT_EQ(x.GetInventionChance(HostText("Tritanium").Arg(), nullptr), 0.0); }, 1,
         "chance of invented Tritanium: \"Tritanium\" is not invented"},
        {[&] { EXPECT_EQ(x.GetMarket(HostText("other").Arg(), HostText("Tritanium").Arg(), &sell, &ten), 0.0); }, 1,
         "Tritanium at other, sell orders: \"other\" is no hub of the market"},
        {[&] { EXPECT_EQ(x.GetMarket(HostText("Jitta").Arg(), HostText("Tritanium").Arg(), &sell, &ten), 0.0); }, 1,
         "Tritanium at Jitta, sell orders: no hub is named \"Jitta\""},
        {[&] { EXPECT_EQ(x.GetMarket(HostText("Jita").Arg(), HostText("Tritanix").Arg(), &sell, &ten), 0.0); }, 1,
         "Tritanix at Jita, sell orders: no item is named \"Tritanix\""},
        {[&] { EXPECT_EQ(x.GetMarket(HostText("Jita").Arg(), HostText("Tritanium").Arg(), &sell, &minusOne), 0.0); }, 1,
         "Tritanium at Jita, sell orders: the quantity -1 is below 0"},
        {[&] { EXPECT_EQ(x.GetMarket(HostText("Jita").Arg(), HostText("Tritanium").Arg(), nullptr, &ten), 0.0); }, 1,
         "GetMarket: the side is missing"},
        {[&] { EXPECT_EQ(x.GetAssets(HostText("Tritanix").Arg(), HostText("").Arg()), 0); }, 1,
         "Tritanix in any container: no item is named \"Tritanix\""},
        {[&] { EXPECT_EQ(x.GetAssets(HostText("Tritanium").Arg(), HostText::Missing().Arg()), 0); }, 1,
         "GetAssets: the container is missing"},
        {[&] { EXPECT_EQ(x.GetPersonalOrders(HostText("Jitta").Arg(), HostText("Tritanium").Arg(), &sell), 13); }, 1,
         "Tritanium in your sell orders at Jitta: no hub is named \"Jitta\" (every location was counted)"},
        {[&] { EXPECT_EQ(x.GetPersonalOrders(HostText("Jita").Arg(), HostText::Missing().Arg(), &sell), 0); }, 1,
         "GetPersonalOrders: the item is missing"},
        {[&] { EXPECT_EQ(x.GetTransactionAmount(HostText("Tritanium").Arg(), HostText("Jitta").Arg(), &days, &sold), 7); },
         1, "Tritanium sold at Jitta in the last 30 days: no hub is named \"Jitta\" (every location was counted)"},
        {[&] { EXPECT_EQ(x.GetTransactionAmount(HostText("Tritanix").Arg(), HostText("Jita").Arg(), &days, &sold), 0); },
         1, "Tritanix sold at Jita in the last 30 days: no item is named \"Tritanix\""},
        {[&] { EXPECT_EQ(x.GetProduction(HostText("Tritanix").Arg()), 0); }, 1,
         "production of Tritanix: no item is named \"Tritanix\""},

        // Orders that cannot cover the quantity.
        {[&] { EXPECT_EQ(x.GetMarket(HostText("Jita").Arg(), HostText("Tritanium").Arg(), &sell, &eleven), 0.0); }, 4,
         "Tritanium at Jita, sell orders: the sell orders at the hub offer fewer than 11 units"},
        {[&] { EXPECT_EQ(x.GetMarket(HostText("Jita").Arg(), HostText("Tritanium").Arg(), &buy, &five), 0.0); }, 4,
         "Tritanium at Jita, buy orders: the buy orders that reach the hub take fewer than 5 units"},
    });
    // The arrays are freed after every Blueprint case has used them.
    SafeArrayDestroy(names);
    SafeArrayDestroy(amounts);

    // A book that is not found holds only itself; a web API that is down holds every download, also the
    // one it kept from being sent, while the data within their lifetime are answered from the data.
    api.Set("/markets/10000002/orders?order_type=sell&page=1&type_id=35", 404, esi::ErrorBody2026(404, "Not found"));
    // An unknown book (404) holds only itself. A 503 holds every later download, so Isogen's
    // request is never sent.
    api.Set("/markets/10000002/orders?order_type=sell&page=1&type_id=36", 503,
            esi::ErrorBody2026(503, "The service is temporarily unavailable"));
    // The time before the failing calls, the lower bound for every retry time below.
    const time_t failing = time(nullptr);
    EXPECT_EQ(x.GetMarket(HostText("Jita").Arg(), HostText("Pyerite").Arg(), &sell, &ten), 0.0);
    const std::string pyerite = LastAnswer().second;
    // Mexallon's book answers 503, which holds the web API for a minute.
    EXPECT_EQ(x.GetMarket(HostText("Jita").Arg(), HostText("Mexallon").Arg(), &sell, &ten), 0.0);
    const std::string mexallon = LastAnswer().second;
    // Isogen's book is held without a request and reports the 503 that held it, with state 3.
    EXPECT_EQ(x.GetMarket(HostText("Jita").Arg(), HostText("Isogen").Arg(), &sell, &ten), 0.0);
    EXPECT_EQ(LastAnswer().first, 3);
    const std::string isogen = LastAnswer().second;
    const time_t failed = time(nullptr);
    EXPECT_EQ(pyerite, AskedAgainBetween(pyerite, "Pyerite at Jita, sell orders: the web API answered 404",
                                         failing + 60, failed + 60));
    EXPECT_EQ(mexallon, AskedAgainBetween(mexallon, "Mexallon at Jita, sell orders: the web API answered 503",
                                          failing + 60, failed + 60));
    EXPECT_EQ(isogen, AskedAgainBetween(isogen, "Isogen at Jita, sell orders: the web API answered 503",
                                        failing + 60, failed + 60));
    // The Tritanium sell book, downloaded earlier and still within its lifetime, is answered from
    // the data while downloads are held.
    EXPECT_DOUBLE_EQ(x.GetMarket(HostText("Jita").Arg(), HostText("Tritanium").Arg(), &sell, &ten), 50.0);
    EXPECT_EQ(LastAnswer(), std::make_pair(0, std::string()));
    // The last request is Mexallon's book, so neither Isogen nor Tritanium reached the web API.
    EXPECT_EQ(api.Requests().back().target, "/markets/10000002/orders?order_type=sell&page=1&type_id=36");

    // Each thread has its own last state; GetAnswerState keeps it and changes nothing, and a host may
    // leave out its text.
    std::pair<int, std::string> otherThread;
    // A call on another thread sets that thread's state only.
    std::thread([&] {
        x.GetVolume(HostText("Tritanix").Arg());
        otherThread = LastAnswer();
    }).join();
    EXPECT_EQ(otherThread, std::make_pair(1, std::string("volume of Tritanix: no item is named \"Tritanix\"")));
    // This thread's state is still the 0 left by the Tritanium market call.
    EXPECT_EQ(LastAnswer(), std::make_pair(0, std::string()));
    x.GetProduction(HostText("Tritanix").Arg());
    // A null reason pointer is accepted; only the state is returned.
    EXPECT_EQ(x.GetAnswerState(nullptr), 1);
    // Reading the state did not reset it.
    EXPECT_EQ(LastAnswer().first, 1);
}

}  // namespace
