// The live-data exports and GetInventionChance as a macro host calls them: the built library loaded
// by file name, a stored sign-in that the fake sign-on service refreshes, the fake web API behind
// every download. The library is loaded once for the program; each test asks for data of its own.
#include <chrono>
#include <ctime>
#include <future>
#include <string>
#include <vector>

#include "tests/esi/live_host_suite.h"
#include "tests/support/esi_date.h"

namespace {

using livetest::Array;
using LiveExports = livetest::LiveDataHost;
namespace esi = fakes::esi;

// Each call below lacks an argument or names something the library cannot use, so each must give 0
// before any download is needed. ExpectNothingStarted then checks that no dialog, message box or
// web API request has appeared since the test began.
TEST_F(LiveExports, MissingArgumentsGiveZeroAndStartNothing) {
    ExpectZeroForMissingLiveDataArguments();
    HostText jita("Jita"), item("Tritanium"), container("Box");
    HostText missing = HostText::Missing();
    short sell = 1;
    int quantity = 10;
    // A null hub pointer counts as a missing hub and gives 0. The side and quantity are valid
    // here, so the hub alone decides the result.
    EXPECT_EQ(x.GetMarket(nullptr, item.Arg(), &sell, &quantity), 0.0);
    EXPECT_EQ(x.GetMarket(jita.Arg(), missing.Arg(), &sell, &quantity), 0.0);
    // A null item gives 0 assets even though the container is named.
    EXPECT_EQ(x.GetAssets(nullptr, container.Arg()), 0);
    // A missing container is not the same as an empty one. The states test answers an empty
    // container as any container, but a missing one as state 1, "the container is missing".
    EXPECT_EQ(x.GetAssets(item.Arg(), missing.Arg()), 0);
    // A missing item is an empty name, which no item has: no download either.
    EXPECT_EQ(x.GetPersonalOrders(jita.Arg(), missing.Arg(), &sell), 0);
    // A null item pointer is refused just as the missing item above is.
    EXPECT_EQ(x.GetPersonalOrders(jita.Arg(), nullptr, &sell), 0);
    // GetInventionChance needs only the item; the decryptor may be null, as in the valid calls of
    // the invention test below.
    EXPECT_EQ(x.GetInventionChance(missing.Arg(), nullptr), 0.0);
    EXPECT_EQ(x.GetInventionChance(nullptr, nullptr), 0.0);
    HostText unknown("Not An Item");
    // A name that matches no item gives 0 without fetching the character's skills.
    EXPECT_EQ(x.GetInventionChance(unknown.Arg(), nullptr), 0.0);
    HostText tritanium("Tritanium");  // an item without invention
    // Tritanium is known but not invented, so there is no base chance to scale and no skills
    // download.
    EXPECT_EQ(x.GetInventionChance(tritanium.Arg(), nullptr), 0.0);
    // Nothing was started because every call above was refused before the library needed live
    // data.
    ExpectNothingStarted();
}

// Prices a quantity against one side of the hub's order book and checks that each side is
// downloaded only once.
TEST_F(LiveExports, MarketPricesTheHubsBookOfTheAskedSide) {
    // These are the targets the library requests for Tritanium at Jita, one per side. The page
    // number and order type are part of the key the fake matches.
    const std::string sellTarget = "/markets/10000002/orders?order_type=sell&page=1&type_id=34";
    const std::string buyTarget = "/markets/10000002/orders?order_type=buy&page=1&type_id=34";
    // Two sell orders are at 60003760 and one cheaper order is at 60003466. The expected price
    // leaves the 1.0 order out, so only orders at the hub's location count.
    api.Set(sellTarget, 200,
            Array({esi::MarketOrderRecord(60003760, 10, 5.0), esi::MarketOrderRecord(60003760, 10, 4.0),
                   esi::MarketOrderRecord(60003466, 1000, 1.0)}));
    // The trailing true marks this record as a buy order, with 100 units at 3.5.
    api.Set(buyTarget, 200, Array({esi::MarketOrderRecord(60003760, 100, 3.5, true)}));
    HostText hub("jita"), item("Tritanium");
    short sell = -1;  // any nonzero value is the sell side
    int quantity = 15;
    // Cheapest orders are taken first. The 15 units are 10 at 4.0 plus 5 of the 10 at 5.0: 40 + 25
    // = 65.
    EXPECT_DOUBLE_EQ(x.GetMarket(hub.Arg(), item.Arg(), &sell, &quantity), 10 * 4.0 + 5 * 5.0);
    // A side of 0 selects the buy orders, which the library prices from the highest bid.
    sell = 0;
    quantity = 100;
    // The one buy order of 100 units covers the quantity exactly: 100 × 3.5 = 350.
    EXPECT_DOUBLE_EQ(x.GetMarket(hub.Arg(), item.Arg(), &sell, &quantity), 350.0);
    quantity = 101;
    // With 101 units wanted, the book offers too few, and the answer is 0 rather than a partial
    // price. The states test reports this case as state 4.
    EXPECT_EQ(x.GetMarket(hub.Arg(), item.Arg(), &sell, &quantity), 0.0);
    // There are two requests, one per side. The third call reuses the buy book downloaded for the
    // second.
    EXPECT_EQ(Requests(), 2u);
    // The dialog title keeps the hub as the host wrote it, in lower case.
    EXPECT_EQ(DownloadTitles(), (std::vector<std::string>{"Market Tritanium (jita)", "Market Tritanium (jita)"}));
    // The only sign-in was the refresh of the stored key, and every web API request carried the
    // refreshed token.
    ExpectSignedInByRefresh();
}

// The host closing: a WM_QUIT ends the download dialog's loop while the download still runs. The
// query waits for it, and the quit message stays for the host's own loop.
TEST_F(LiveExports, AQuitMessageDuringADownloadWaitsForIt) {
    // The observer's record count at test start, so that WaitDialog looks only at dialogs this
    // test opened.
    const unsigned before = firstRecord_;
    // Answers only once the dialog is gone, so the download outlasts the modal loop.
    api.SetHandler("/markets/10000043/orders?order_type=sell&page=1&type_id=34", [before](const fakes::HttpRequest&) {
        const unsigned dialog = qp::observer::WaitDialog("ESI Download", 10000, before, false);
        // If the dialog never appears or never ends within the wait, the check fails here, but an
        // answer is still sent so the export does not hang.
        EXPECT_TRUE(dialog && QpObserverWaitEnded(dialog, 10000));
        // One sell order of 8 units at 2.5. It is priced after the dialog has closed.
        return fakes::HttpResponse::Text(200, Array({esi::MarketOrderRecord(60008494, 8, 2.5)}), "application/json");
    });
    HostText hub("Amarr"), item("Tritanium");
    short sell = 1;
    int quantity = 8;
    // The helper supplies the quit message that ends the dialog early, and it checks that the
    // message is still there for the host after the call.
    ExpectQuitMessageKeptThrough(
        [&] { EXPECT_DOUBLE_EQ(x.GetMarket(hub.Arg(), item.Arg(), &sell, &quantity), 20.0); });
    EXPECT_EQ(DownloadTitles(), std::vector<std::string>{"Market Tritanium (Amarr)"});
}

// Host code that runs while an export waits in the download window: the window's loop dispatches a
// message of the host's (a timer macro, say) on the same thread, and the handler calls exports.
struct ReentryProbe {
    // The library under test, which the nested calls go through. The test sets it before the
    // download starts.
    static inline QuarnelsExports* exports = nullptr;
    // The dialog's own procedure, returned when the probe is installed. Every message other than
    // WM_APP still goes to it, so the dialog keeps working.
    static inline DLGPROC windowProc = nullptr;
    // The results of the seven exports called while the outer download waits, all converted to
    // double so they can be compared as one vector.
    static inline std::vector<double> answers;
    static inline int lastState = 0;
    static inline std::string lastReason;
    // Set once, when the probe has run. A std::promise may be set only once, so a second WM_APP
    // would throw.
    static inline std::promise<void> done;

    // The replacement dialog procedure. It runs on the thread blocked in the outer GetMarket,
    // because the dialog's loop dispatches the posted message there.
    static INT_PTR CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message != WM_APP) return windowProc(window, message, wParam, lParam);
        // The empty container is the "any container" form, so GetAssets is refused for reentry and
        // not for its arguments.
        HostText hub("Jita"), item("Tritanium"), container("");
        short sell = 1, days = 30, sold = 1;
        int quantity = 1;
        // GetUser must leave this null when it cannot answer, which the check after the calls
        // relies on.
        BSTR name = nullptr;
        // Each export is called once, with arguments that would be valid outside a download, so
        // any 0 comes from the reentry alone.
        answers = {exports->GetMarket(hub.Arg(), item.Arg(), &sell, &quantity),
                   double(exports->GetAssets(item.Arg(), container.Arg())),
                   double(exports->GetPersonalOrders(hub.Arg(), item.Arg(), &sell)),
                   double(exports->GetTransactionAmount(item.Arg(), hub.Arg(), &days, &sold)),
                   double(exports->GetProduction(item.Arg())),
                   double(exports->GetUser(&name)),
                   exports->GetInventionChance(HostText("Small Shield Extender II").Arg(), nullptr)};
        EXPECT_EQ(name, nullptr);
        BSTR reason = nullptr;
        // The state read here is that of the last nested call, GetInventionChance, whose reason is
        // checked in the test.
        lastState = exports->GetAnswerState(&reason);
        lastReason = TakeBstr(reason);
        // This releases the fake server's handler, which then sends the outer download its answer.
        done.set_value();
        return TRUE;
    }
};

// Nested calls from the host during a download must all give 0, must not start a second download
// or dialog, and must leave a reason.
TEST_F(LiveExports, AnExportCalledAgainDuringADownloadAnswersEmptyAndStartsNothing) {
    const unsigned before = firstRecord_;
    ReentryProbe::exports = &x;
    // The future is taken before the download starts, so the handler can wait on it as soon as the
    // request arrives.
    std::future<void> called = ReentryProbe::done.get_future();
    api.SetHandler(
        "/markets/10000042/orders?order_type=sell&page=1&type_id=34",
        [before, &called](const fakes::HttpRequest&) {
            // The handler waits for the download dialog that this test opened.
            const unsigned dialog = qp::observer::WaitDialog("ESI Download", 10000, before, true);
            const HWND window = dialog ? qp::observer::Record(dialog).window : nullptr;
            if (window) {
                // Replacing DWLP_DLGPROC returns the previous procedure, which the probe keeps so
                // it can forward everything but WM_APP.
                ReentryProbe::windowProc =
                    reinterpret_cast<DLGPROC>(SetWindowLongPtrA(window, DWLP_DLGPROC, LONG_PTR(&ReentryProbe::Proc)));
                // Posting queues WM_APP for the dialog's own loop. Sending it from this server
                // thread would run the probe on the wrong thread.
                PostMessageA(window, WM_APP, 0, 0);
                // The response is withheld until the probe has run, so the nested calls happen
                // while the outer download is outstanding. The bounded wait keeps a lost message
                // from hanging the test.
                called.wait_for(std::chrono::seconds(10));
            }
            return fakes::HttpResponse::Text(200, Array({esi::MarketOrderRecord(60005686, 5, 3.0)}),
                                             "application/json");
        });
    HostText hub("Hek"), item("Tritanium");
    short sell = 1;
    int quantity = 5;
    // 5 × 3.0 = 15. The outer call still answers from its data after the nested calls.
    EXPECT_DOUBLE_EQ(x.GetMarket(hub.Arg(), item.Arg(), &sell, &quantity), 15.0);
    // The probe must have run by the time the outer call returned; otherwise the rest of the test
    // checks nothing.
    ASSERT_EQ(called.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "the host's message never came";
    EXPECT_EQ(ReentryProbe::answers, std::vector<double>(7, 0.0));
    // None of them is an answer from the data.
    EXPECT_EQ(ReentryProbe::lastState, 3);
    EXPECT_EQ(ReentryProbe::lastReason,
              "chance of invented Small Shield Extender II: another call on this thread still waits for a download "
              "or a sign-in");
    // The outer book is the only request. None of the nested exports reached the web API.
    EXPECT_EQ(Requests(), 1u);
    EXPECT_EQ(DownloadTitles(), std::vector<std::string>{"Market Tritanium (Hek)"});
    // A refused reentry shows no message box either; it leaves only the answer state.
    EXPECT_EQ(Boxes(), 0u);
}

TEST_F(LiveExports, ProductionCountsTheJobsOfTheItem) {
    // Small Shield Extender II (380) and its Tech I kin (377), from their blueprints 1013 and 1010.
    api.Set("/characters/90000001/industry/jobs", 200,
            Array({esi::IndustryJobRecord(esi::kManufacturing, 1013, 380, 12),
                   esi::IndustryJobRecord(esi::kManufacturing, 1010, 377, 5)}));
    // Item names match without regard to case.
    HostText item("SMALL SHIELD EXTENDER II");
    // Only the job whose product is 380 counts, so the answer is its 12 runs. The 5 runs producing
    // 377 are another item's.
    EXPECT_EQ(x.GetProduction(item.Arg()), 12);
    EXPECT_EQ(x.GetProduction(item.Arg()), 12);
    // The second call is answered from the job cache; one request serves both.
    EXPECT_EQ(Requests(), 1u);
    EXPECT_EQ(DownloadTitles(), std::vector<std::string>{"Industry jobs"});
    ExpectSignedInByRefresh();
}

// Counts an item inside containers named by the character, while tolerating a corporation whose
// assets the character may not read.
TEST_F(LiveExports, AssetsOfCharacterAndCorporationInNamedContainers) {
    const long long container = 1041000001001;
    // There are 100 units in the container and 999 at location 60003760 with the flag "Hangar".
    api.Set("/characters/90000001/assets", 200,
            Array({esi::AssetRecord(34, 100, container), esi::AssetRecord(34, 999, 60003760, "Hangar")}));
    // Containers are found by name through this lookup, which maps the container's id to "Box".
    api.Set("/characters/90000001/assets/names", 200, Array({esi::AssetNameRecord(container, "Box")}));
    // The character's record gives the corporation 98000001, whose assets are requested next.
    api.Set("/characters/90000001", 200, esi::CharacterRecord(98000001));
    api.Set("/corporations/98000001/assets", 403, esi::ErrorBody2026(403, "Character does not have required role(s)"));
    HostText item("Tritanium"), box("box"), all("");
    // "box" finds the container named "Box", since names match without regard to case.
    EXPECT_EQ(x.GetAssets(item.Arg(), box.Arg()), 100);
    // An empty container name means any container. The 999 units lying at the location rather than
    // in a container are still not counted, so the answer is again 100.
    EXPECT_EQ(x.GetAssets(item.Arg(), all.Arg()), 100);
    // Character assets, names, character record and corporation assets make four requests, made
    // once for both calls.
    EXPECT_EQ(Requests(), 4u);
    EXPECT_EQ(Boxes(), 0u);  // the corporation's 403 is tolerated
    EXPECT_EQ(DownloadTitles(), std::vector<std::string>{"Assets"});
    ExpectSignedInByRefresh();
}

TEST_F(LiveExports, PersonalOrdersOfOneSideAtTheChosenHub) {
    HostText jita("Jita"), item("Tritanium");
    // Side 0 counts buy orders. The record flagged true, with 40 units, is the one that counts.
    short sell = 0;
    api.Set("/characters/90000001/orders", 200,
            Array({esi::CharacterOrderRecord(34, true, 40, 60003760), esi::CharacterOrderRecord(34, false, 7, 60003760),
                   esi::CharacterOrderRecord(34, false, 3, 60008494)}));
    HostText anyHub = HostText::Missing();  // a missing hub is any location
    // Only the buy order counts: 40.
    EXPECT_EQ(x.GetPersonalOrders(jita.Arg(), item.Arg(), &sell), 40);
    sell = 2;
    // Side 2 is nonzero, so it counts sell orders. Only the 7 at 60003760 are at Jita.
    EXPECT_EQ(x.GetPersonalOrders(jita.Arg(), item.Arg(), &sell), 7);
    // At any location, the two sell orders add up: 7 + 3 = 10.
    EXPECT_EQ(x.GetPersonalOrders(anyHub.Arg(), item.Arg(), &sell), 10);
    // A null hub is treated like a missing one: every location counts.
    EXPECT_EQ(x.GetPersonalOrders(nullptr, item.Arg(), &sell), 10);
    EXPECT_EQ(Requests(), 1u);
    EXPECT_EQ(DownloadTitles(), std::vector<std::string>{"Personal Orders"});
    ExpectSignedInByRefresh();
}

TEST_F(LiveExports, TransactionsCountSalesOnlyWhenSoldIsOne) {
    // A date one day ago, written in the web API's format, so the two recent records fall within a
    // two-day window.
    const std::string date = testsupport::EsiDate(time(nullptr) - 86400);
    // The records are a sale of 5 yesterday, a purchase of 8 yesterday, and a sale of 100 long
    // ago. Records flagged true are purchases.
    api.Set("/characters/90000001/wallet/transactions", 200,
            Array({esi::TransactionRecord(34, false, 5, 60003760, date),
                   esi::TransactionRecord(34, true, 8, 60003760, date),
                   esi::TransactionRecord(34, false, 100, 60003760, "2015-01-01T00:00:00Z")}));
    HostText item("Tritanium"), jita("Jita");
    // Two days reach back past yesterday but not to the old sale.
    short days = 2, sold = 1;
    // With sold = 1, only yesterday's sale counts: 5.
    EXPECT_EQ(x.GetTransactionAmount(item.Arg(), jita.Arg(), &days, &sold), 5);
    // Any value other than 1, including negative ones, counts purchases: the 8 bought yesterday.
    for (short purchases : {0, -1, 2}) {
        sold = purchases;
        EXPECT_EQ(x.GetTransactionAmount(item.Arg(), jita.Arg(), &days, &sold), 8) << purchases;
    }
    sold = 1;
    // 32767, the largest short, reaches the old sale too: 5 + 100 = 105.
    days = 32767;
    EXPECT_EQ(x.GetTransactionAmount(item.Arg(), jita.Arg(), &days, &sold), 105);
    // Every call here is answered from one download of the transactions.
    EXPECT_EQ(Requests(), 1u);
    EXPECT_EQ(DownloadTitles(), std::vector<std::string>{"Transactions"});
    ExpectSignedInByRefresh();
}

TEST_F(LiveExports, UserIsTheRefreshedCharacter) {
    const char old[] = "None";
    // The name already holds a text before the call; GetUser writes the character's name over it.
    BSTR name = SysAllocStringByteLen(old, 4);
    // The result is the character's id from the refreshed sign-in.
    EXPECT_EQ(x.GetUser(&name), 90000001);
    EXPECT_EQ(TakeBstr(name), "Fake Pilot");
    // Without a place for the name, the id is still returned.
    EXPECT_EQ(x.GetUser(nullptr), 90000001);
    // No dialog opens; the character is known from the sign-in and needs no download.
    EXPECT_TRUE(Dialogs().empty());
    ExpectSignedInByRefresh();
}

TEST_F(LiveExports, InventionChanceWithTheCharactersSkillsAndADecryptor) {
    // Small Shield Extender II is invented at a base chance of 0.34 with Hydromagnetic Physics (11443)
    // and Quantum Physics (11455), the science skills, and Caldari Encryption Methods (21790). Gunnery
    // (3300) has no part in it.
    api.Set("/characters/90000001/skills", 200,
            esi::SkillsAnswer({esi::SkillRecord(11443, 4), esi::SkillRecord(11455, 3), esi::SkillRecord(21790, 2),
                               esi::SkillRecord(3300, 5)}));
    // 0.34 * (1 + (4 + 3) / 30 + 2 / 40) = 0.34 * 77 / 60 = 0.436333...
    const double expected = 0.4363333333333333;
    // With the Augmentation Decryptor's factor 0.6: 0.436333... * 0.6 = 0.2618.
    const double augmented = 0.2618;

    // The blueprint is named in lower case and still found.
    HostText blueprint("small shield extender ii"), augmentation("Augmentation Decryptor"),
        symmetry("Symmetry Decryptor"), none("Tritanium");
    EXPECT_NEAR(x.GetInventionChance(blueprint.Arg(), nullptr), expected, 1e-12);
    EXPECT_NEAR(x.GetInventionChance(blueprint.Arg(), augmentation.Arg()), augmented, 1e-12);
    // The Symmetry Decryptor gives the same chance as no decryptor.
    EXPECT_NEAR(x.GetInventionChance(blueprint.Arg(), symmetry.Arg()), expected, 1e-12);
    // A name that is no decryptor leaves the chance unscaled, without making the call fail.
    EXPECT_NEAR(x.GetInventionChance(blueprint.Arg(), none.Arg()), expected, 1e-12);
    // One download of the skills serves all four chances.
    EXPECT_EQ(Requests(), 1u);
    EXPECT_EQ(DownloadTitles(), std::vector<std::string>{"Skills"});
    ExpectSignedInByRefresh();
}

}  // namespace
