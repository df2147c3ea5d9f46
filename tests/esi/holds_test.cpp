// What a failure leaves behind: a failed download is not tried again for a minute, and neither is a
// sign-in that ended without a token, so that a sheet's cells do not turn one failure into a request,
// a box or a browser tab each.
#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "library/esi/assets.h"
#include "library/esi/cache_lifetime.h"
#include "library/esi/download_holds.h"
#include "library/esi/industry_jobs.h"
#include "library/esi/market.h"
#include "library/esi/market_book.h"
#include "library/esi/personal_orders.h"
#include "library/esi/skills.h"
#include "library/esi/transactions.h"
#include "library/exports.h"
#include "library/retry_hold.h"
#include "tests/esi/esi_test_support.h"
#include "tests/support/asked_again.h"
#include "tests/support/esi_date.h"
#include "tests/support/sign_in_watch.h"

namespace {

using esitest::BoxTexts;
using esitest::DownloadDialogs;

const std::string kBook = "/markets/10000002/orders?order_type=sell&page=1&type_id=34";
const std::string kOtherBook = "/markets/10000002/orders?order_type=sell&page=1&type_id=35";
const std::string kCharacterAssets = "/characters/90000001/assets";
const std::string kCharacterAssetNames = "/characters/90000001/assets/names";
const std::string kCharacter = "/characters/90000001";
const std::string kCorporationAssets = "/corporations/98000001/assets";
const std::string kOrders = "/characters/90000001/orders";
const std::string kTransactions = "/characters/90000001/wallet/transactions";
const std::string kJobs = "/characters/90000001/industry/jobs";
const std::string kSkills = "/characters/90000001/skills";
const std::string kNotFound = "{\"error\":\"Not found\"}";
const std::string kNoRole = "{\"error\":\"Character does not have required role(s)\"}";

// A book of one order at Jita: 100 units at 2.0.
const std::string kOffer = fakes::JsonArray({fakes::esi::MarketOrderRecord(esitest::kJita, 100, 2.0)});
// The character's job of three runs of Small Shield Extender II.
std::string ThreeRuns() {
    return fakes::JsonArray({fakes::esi::IndustryJobRecord(fakes::esi::kManufacturing, 1013, 380, 3)});
}

class HoldsTest : public esitest::EsiTest {
protected:
    // Small Shield Extender II's invention: base chance 0.34, its first science skill 11443.
    invention_entry Invention() const {
        invention_entry entry{};
        entry.probability = 0.34;
        entry.skill_id[0] = 11443;
        return entry;
    }

    // One query of every download: a market book, assets, personal orders, transactions, jobs, skills.
    // `answers`, when given, receives what each query noted of its answer.
    std::vector<double> QueryEverything(std::vector<answer_state>* answers = nullptr) {
        const invention_entry invention = Invention();
        std::vector<answer_state> noted(6);
        const std::vector<double> results = {GetMarketPrice("Jita", "Tritanium", 1, 10, &noted[0]),
                                             double(GetAssetQuantity("Tritanium", "", &noted[1])),
                                             double(GetPersonalOrderVolume("Jita", "Tritanium", 1, &noted[2])),
                                             double(GetTransactionQuantity("Tritanium", "Jita", 30, 1, &noted[3])),
                                             double(GetProductionAmount("Small Shield Extender II", &noted[4])),
                                             GetInventionChanceWithSkills(&invention, &noted[5])};
        if (answers) *answers = noted;
        return results;
    }
    // The states and reasons of the answers.
    static std::vector<std::pair<int, std::string>> StatesOf(const std::vector<answer_state>& answers) {
        std::vector<std::pair<int, std::string>> states;
        for (const answer_state& answer : answers) states.emplace_back(answer.State(), ssotest::Str(answer.Reason()));
        return states;
    }
    const std::vector<double> kNoData = {0.0, 0.0, 0.0, 0.0, 0.0, 0.34};

    // Every download finds data: 100 units at 2.0 in the book, 7 in the box "Box" (the corporation's
    // assets are not readable), 9 on sale, 5 sold an hour ago, 3 runs, science skill level 3.
    void AnswerWithData() {
        namespace esi = fakes::esi;
        api.Set(kBook, 200, kOffer);
        api.Set(kCharacterAssets, 200, fakes::JsonArray({esi::AssetRecord(34, 7, kBox)}));
        api.Set(kCharacterAssetNames, 200, fakes::JsonArray({esi::AssetNameRecord(kBox, "Box")}));
        api.Set(kCharacter, 200, esi::CharacterRecord(98000001));
        api.Set(kCorporationAssets, 403, kNoRole);
        api.Set(kOrders, 200, fakes::JsonArray({esi::CharacterOrderRecord(34, false, 9, esitest::kJita)}));
        api.Set(kTransactions, 200,
                fakes::JsonArray({esi::TransactionRecord(34, false, 5, esitest::kJita,
                                                         testsupport::EsiDate(time(nullptr) - 3600))}));
        api.Set(kJobs, 200, ThreeRuns());
        api.Set(kSkills, 200, esi::SkillsAnswer({esi::SkillRecord(11443, 3)}));
    }
    static constexpr long long kBox = 1041000001001;

    // The queries of the data kept for a lifetime, and of the own orders: 20, 7, 9, 5, 3 with AnswerWithData.
    static std::vector<double> QueryTimedData() {
        return {GetMarketPrice("Jita", "Tritanium", 1, 10), double(GetAssetQuantity("Tritanium", "Box")),
                double(GetPersonalOrderVolume("Jita", "Tritanium", 1)),
                double(GetTransactionQuantity("Tritanium", "Jita", 30, 1)),
                double(GetProductionAmount("Small Shield Extender II"))};
    }
    // Moves the stamps of the book, the assets, the transactions and the jobs `seconds` back.
    static void AgeEveryCache(int64_t seconds) {
        const CString key = BookKey(esitest::kJita, 34, 1);
        order_header book{};
        if (g_MarketOrders.Lookup(key, book)) {
            book.created -= seconds;
            g_MarketOrders.SetAt(key, book);
        }
        for (CTime* stamp : {&g_AssetsTime, &g_TransactionsTime, &g_IndustryJobsTime})
            *stamp = CTime(stamp->GetTime() - seconds);
    }

    void AnswerEverything(int status, const std::string& body) {
        for (const std::string& target : {kBook, kCharacterAssets, kOrders, kTransactions, kJobs, kSkills})
            api.Set(target, status, body);
    }
};

TEST_F(HoldsTest, AFailedDownloadIsHeldForAMinuteAndOnlyItself) {
    // A resource that fails (here each one, alone) holds its own download only. No query answers
    // from the data, the chance without skills neither; each says why, and when it asks again.
    AnswerEverything(404, kNotFound);
    const time_t failing = time(nullptr);
    std::vector<answer_state> answers;
    EXPECT_EQ(QueryEverything(&answers), kNoData);
    EXPECT_EQ(api.RequestCount(), 6u);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>(6, "Web Access failed: 404\n" + kNotFound));
    const time_t failed = time(nullptr);
    for (const auto& [state, reason] : StatesOf(answers)) {
        EXPECT_EQ(state, kDataMissing);
        EXPECT_EQ(reason, testsupport::AskedAgainBetween(reason, "the web API answered 404", failing + kRetryHoldSeconds,
                                                         failed + kRetryHoldSeconds));
    }

    // Within the hold: no request, no window, no box, even once the web API is back.
    AnswerEverything(200, "[]");
    EXPECT_EQ(QueryEverything(&answers), kNoData);
    EXPECT_EQ(StatesOf(answers)[5].first, kDataMissing);
    esitest::AgeHolds(kRetryHoldSeconds - 2);
    EXPECT_EQ(QueryEverything(), kNoData);
    EXPECT_EQ(api.RequestCount(), 6u);
    EXPECT_EQ(DownloadDialogs().size(), 6u);
    EXPECT_EQ(BoxTexts().size(), 6u);

    // Another item's book is a download of its own.
    api.Set(kOtherBook, 200, fakes::JsonArray({fakes::esi::MarketOrderRecord(esitest::kJita, 10, 4.0, false, 35)}));
    EXPECT_DOUBLE_EQ(GetMarketPrice("Jita", "Pyerite", 1, 10), 40.0);
    EXPECT_EQ(api.RequestCount(), 7u);

    // Once the minute has passed the next query downloads, and its success ends the hold.
    AnswerWithData();
    esitest::AgeHolds(2);
    // 10 x 2.0; 7 in the box; 9 on sale; 5 sold; 3 runs; 0.34 x (1 + 3 / 30) = 0.374.
    const std::vector<double> results = QueryEverything(&answers);
    EXPECT_DOUBLE_EQ(results[0], 20.0);
    EXPECT_EQ(std::vector<double>(results.begin() + 1, results.end() - 1), (std::vector<double>{7, 9, 5, 3}));
    EXPECT_NEAR(results[5], 0.374, 1e-12);
    EXPECT_EQ(StatesOf(answers), (std::vector<std::pair<int, std::string>>(6, {kFromData, ""})));
    EXPECT_EQ(api.RequestCount(), 7u + 9u);
    EXPECT_TRUE(g_DownloadHolds.IsEmpty());
    EXPECT_EQ(BoxTexts().size(), 6u);
}

// The process-wide receive time limit of new requests, put back at the end of the scope.
class ReceiveTimeLimit {
public:
    explicit ReceiveTimeLimit(DWORD milliseconds) { Set(milliseconds); }
    ~ReceiveTimeLimit() { Set(60000); }

private:
    static void Set(DWORD milliseconds) {
        EXPECT_TRUE(InternetSetOptionA(nullptr, INTERNET_OPTION_RECEIVE_TIMEOUT, &milliseconds, sizeof(milliseconds)));
    }
};

// A failure of the web API as a whole holds every download, so that a sheet during the downtime sends
// one request and shows one box instead of one per cell; so does an error budget that runs low.
TEST_F(HoldsTest, OneFailureOfTheWebApiHoldsEveryDownloadAndTheLastErrorsAreLeftAlone) {
    const std::string kUnavailable = fakes::esi::ErrorBody2026(503, "The service is temporarily unavailable");
    const std::string kBooks = "/markets/10000002/orders";
    const std::vector<std::string> kItems = {"Tritanium", "Pyerite", "Mexallon", "Isogen", "Nocxium"};
    // Ten downloads: five books, then the assets, orders, transactions, jobs and skills.
    const auto queryTen = [&] {
        std::vector<double> answers;
        for (const std::string& item : kItems) answers.push_back(GetMarketPrice("Jita", item.c_str(), 1, 10));
        for (double answer : QueryEverything()) answers.push_back(answer);
        answers.erase(answers.begin() + 5);  // the Tritanium book asked for twice
        return answers;
    };
    std::vector<double> noData(10, 0.0);
    noData.back() = 0.34;

    // The downtime: the first download meets it, the nine others send nothing and show nothing.
    AnswerEverything(503, kUnavailable);
    api.Set(kBooks, 503, kUnavailable);
    EXPECT_EQ(queryTen(), noData);
    EXPECT_EQ(api.RequestCount(), 1u);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Web Access failed: 503\n" + kUnavailable});
    EXPECT_EQ(DownloadDialogs().size(), 1u);

    // A minute later they download.
    AnswerEverything(200, "[]");
    api.Set(kBook, 200, kOffer);
    api.Set(kBooks, 200, kOffer);
    api.Set(kSkills, 200, fakes::esi::SkillsAnswer({}));
    api.Set(kCharacter, 200, fakes::esi::CharacterRecord(98000001));
    api.Set(kCorporationAssets, 200, "[]");
    esitest::AgeHolds(kRetryHoldSeconds - 2);
    EXPECT_EQ(queryTen(), noData);
    EXPECT_EQ(api.RequestCount(), 1u);
    esitest::AgeHolds(2);
    std::vector<double> booksPriced = noData;
    std::fill(booksPriced.begin(), booksPriced.begin() + 5, 20.0);
    EXPECT_EQ(queryTen(), booksPriced);
    EXPECT_EQ(api.RequestCount(), 1u + 5u + 7u);  // the assets ask for the character's record and corporation too

    // A web API that takes the connection and never answers: the first download waits out its
    // time limit, the next one answers at once.
    esitest::ResetCaches();
    {
        ReceiveTimeLimit oneSecond(1000);
        api.Set(kBook, fakes::HttpResponse::NoAnswer());
        EXPECT_EQ(GetMarketPrice("Jita", "Tritanium", 1, 10), 0.0);
        EXPECT_EQ(GetProductionAmount("Small Shield Extender II"), 0);
        EXPECT_EQ(api.RequestCount(), 14u);
        EXPECT_EQ(BoxTexts().size(), 1u);
    }

    // An answer that leaves 3 errors in a window resetting in 12 s counts as usual, then holds
    // every download for those 12 s, the rest of a download under way too.
    const fakes::HeaderList kLastErrors = {{"X-ESI-Error-Limit-Remain", "3"}, {"X-ESI-Error-Limit-Reset", "12"}};
    esitest::ResetCaches();
    api.Set(kJobs, 200, ThreeRuns(), kLastErrors);
    EXPECT_EQ(GetProductionAmount("Small Shield Extender II"), 3);
    EXPECT_EQ(GetMarketPrice("Jita", "Tritanium", 1, 10), 0.0);
    esitest::AgeHolds(10);
    EXPECT_EQ(GetMarketPrice("Jita", "Tritanium", 1, 10), 0.0);
    EXPECT_EQ(api.RequestCount(), 15u);
    esitest::AgeHolds(2);
    fakes::HeaderList twoPages = kLastErrors;
    twoPages.push_back({"X-Pages", "2"});
    api.Set(kBook, 200, kOffer, twoPages);
    EXPECT_EQ(GetMarketPrice("Jita", "Tritanium", 1, 10), 0.0);
    EXPECT_EQ(api.RequestCount(), 16u);

    // Too many requests: held for as long as the answer asks, here 5 s; a clock set back, which puts
    // the hold's start in the future, does not lengthen it.
    esitest::ResetCaches();
    api.Set(kJobs, 429, fakes::esi::ErrorBody2026(429, "Too many requests"), {{"Retry-After", "5"}});
    EXPECT_EQ(GetProductionAmount("Small Shield Extender II"), 0);
    api.Set(kJobs, 200, ThreeRuns());
    esitest::AgeHolds(3);
    EXPECT_EQ(GetMarketPrice("Jita", "Pyerite", 1, 10), 0.0);
    EXPECT_EQ(api.RequestCount(), 17u);
    esitest::AgeHolds(-3600);
    EXPECT_EQ(GetProductionAmount("Small Shield Extender II"), 3);
    EXPECT_EQ(api.RequestCount(), 18u);

    // Containers whose names the downtime kept back would count as unnamed for a whole cache lifetime:
    // no assets are kept, and they are downloaded again after the hold.
    esitest::ResetCaches();
    const std::string kCorporationNames = "/corporations/98000001/assets/names";
    const long long kCorporationBox = 1041000002001;
    api.Set(kCorporationAssets, 200, fakes::JsonArray({fakes::esi::AssetRecord(34, 5, kCorporationBox)}));
    api.Set(kCorporationNames, 503, kUnavailable);
    EXPECT_EQ(GetAssetQuantity("Tritanium", ""), 0);
    api.Set(kCorporationNames, 200, fakes::JsonArray({fakes::esi::AssetNameRecord(kCorporationBox, "Box")}));
    esitest::LetHoldsPass();
    EXPECT_EQ(GetAssetQuantity("Tritanium", "Box"), 5);
    EXPECT_EQ(api.RequestCount(), 18u + 4u + 4u);

    // A book that is not found is that book's failure alone, held for its minute even when its answer
    // says the errors run low: the others download once those 12 s have passed.
    esitest::ResetCaches();
    api.Set(kBook, 404, kNotFound, kLastErrors);
    EXPECT_EQ(GetMarketPrice("Jita", "Tritanium", 1, 10), 0.0);
    esitest::AgeHolds(12);
    EXPECT_DOUBLE_EQ(GetMarketPrice("Jita", "Pyerite", 1, 10), 20.0);
    EXPECT_EQ(GetMarketPrice("Jita", "Tritanium", 1, 10), 0.0);
    EXPECT_EQ(api.RequestCount(), 28u);

    // How long each answer holds the web API.
    const struct {
        int status;
        fakes::HeaderList headers;
        int64_t seconds;
    } kHolds[] = {{500, {}, 60},
                  {502, {}, 60},
                  {504, {}, 60},
                  {420, {{"X-ESI-Error-Limit-Reset", "7"}}, 7},
                  {429, {{"Retry-After", "600"}}, 60},
                  {200, {{"X-ESI-Error-Limit-Remain", "10"}, {"X-ESI-Error-Limit-Reset", "30"}}, 30},
                  {200, {{"X-ESI-Error-Limit-Remain", "11"}, {"X-ESI-Error-Limit-Reset", "30"}}, 0},
                  {404, {}, 0}};
    for (const auto& answer : kHolds) {
        esitest::ResetCaches();
        api.Set(kJobs, answer.status, "[]", answer.headers);
        GetProductionAmount("Small Shield Extender II");
        EXPECT_EQ(g_OAuth.IsWebApiHeld() ? g_OAuth.webApiHoldSeconds : 0, answer.seconds) << answer.status;
    }
}

// While the web API or the sign-in is held, data past their lifetime are no longer answered as
// current: their queries answer as a failed download would have left them. Data within their
// lifetime, and those downloaded once per load, are answered as they are.
TEST_F(HoldsTest, DuringAHoldDataPastTheirLifetimeAreNotAnswered) {
    AnswerWithData();
    const std::vector<double> data = {20, 7, 9, 5, 3};
    const std::vector<std::function<void()>> holds = {[] { g_OAuth.HoldWebApi(kRetryHoldSeconds); },
                                                      [] { g_OAuth.signInFailedTime = CTime(time(nullptr)); }};
    for (const auto& hold : holds) {
        esitest::ResetCaches();
        EXPECT_EQ(QueryTimedData(), data);
        const size_t downloaded = api.RequestCount();
        hold();
        EXPECT_EQ(QueryTimedData(), data);
        AgeEveryCache(kCacheLifetime + 1);
        EXPECT_EQ(QueryTimedData(), (std::vector<double>{0, 0, 9, 0, 0}));
        EXPECT_EQ(api.RequestCount(), downloaded);
        // Once the hold is over they are downloaded again.
        esitest::LetHoldsPass();
        EXPECT_EQ(QueryTimedData(), data);
        EXPECT_EQ(api.RequestCount(), downloaded + 7u);
    }
}

// A clock set back puts the stamps in the future: data of unknown age are downloaded again, as a hold
// that began in the future is over. The own orders are downloaded once per load whatever the clock.
TEST_F(HoldsTest, DataStampedInTheFutureAreDownloadedAgain) {
    namespace esi = fakes::esi;
    AnswerWithData();
    EXPECT_EQ(QueryTimedData(), (std::vector<double>{20, 7, 9, 5, 3}));
    for (const int64_t ahead : {3600, 60}) {
        const size_t downloaded = api.RequestCount();
        // Meanwhile the data changed: 10 units at 3.0, 12 in the box, 6 sold, 4 runs.
        api.Set(kBook, 200, fakes::JsonArray({esi::MarketOrderRecord(esitest::kJita, 10, 3.0)}));
        api.Set(kCharacterAssets, 200, fakes::JsonArray({esi::AssetRecord(34, 12, kBox)}));
        api.Set(kTransactions, 200,
                fakes::JsonArray({esi::TransactionRecord(34, false, 6, esitest::kJita,
                                                         testsupport::EsiDate(time(nullptr) - 60))}));
        api.Set(kJobs, 200, fakes::JsonArray({esi::IndustryJobRecord(esi::kManufacturing, 1013, 380, 4)}));
        AgeEveryCache(-ahead);
        EXPECT_EQ(QueryTimedData(), (std::vector<double>{30, 12, 9, 6, 4})) << ahead;
        // The book once, the assets with their names, the character's record and the corporation, the
        // transactions and the jobs.
        EXPECT_EQ(api.RequestCount(), downloaded + 7u) << ahead;
        AnswerWithData();
        AgeEveryCache(kCacheLifetime + 1);
        EXPECT_EQ(QueryTimedData(), (std::vector<double>{20, 7, 9, 5, 3})) << ahead;
        EXPECT_EQ(api.RequestCount(), downloaded + 14u) << ahead;
    }
}

TEST_F(HoldsTest, ASignInThatGaveNoTokenIsOfferedOnceUntilGetUserAsksForIt) {
    fakes::FakeSignOn signOn;
    g_OAuth.authorizeUrl = signOn.AuthorizeUrl().c_str();
    g_OAuth.tokenUrl = signOn.TokenUrl().c_str();
    g_OAuth.accessToken.Empty();
    g_OAuth.characterId = 0;
    // The service refuses the code the browser brings back.
    signOn.SetTokenAnswer(400, "{\"error\":\"invalid_grant\"}");
    // The user's browser: whenever a sign-in window opens, it comes back to the listener with the
    // service's code and the sign-in's state.
    SignInWatch browser([&signOn](unsigned) {
        signOn.SetChallenge(ssotest::Str(g_OAuth.codeChallenge));
        ssotest::VisitLoopback(g_OAuth.port, "/?code=fake-code&state=" + std::to_string(g_OAuth.stateNonce));
    });

    // The first download offers the sign-in once, though it asks for a token twice; its query says
    // why it has no data.
    const time_t signingIn = time(nullptr);
    answer_state answer;
    EXPECT_EQ(GetAssetQuantity("Tritanium", "", &answer), 0);
    const time_t signedIn = time(nullptr);
    EXPECT_EQ(answer.State(), kNotSignedIn);
    const std::string reason = ssotest::Str(answer.Reason());
    EXPECT_EQ(reason, testsupport::AskedAgainBetween(reason, "not signed in: the sign-in failed",
                                                     signingIn + kRetryHoldSeconds, signedIn + kRetryHoldSeconds));
    EXPECT_EQ(browser.Seen(), 1);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Web Access failed: 400\n{\"error\":\"invalid_grant\"}",
                                                    "Authentication failed - No access to the ESI-API possible"}));
    // The next exports answer as without a token: no browser, no window, no box.
    EXPECT_EQ(QueryEverything(), kNoData);
    EXPECT_EQ(browser.Seen(), 1);
    EXPECT_EQ(DownloadDialogs().size(), 1u);
    EXPECT_EQ(BoxTexts().size(), 2u);
    EXPECT_EQ(signOn.RequestsTo("/v2/oauth/token").size(), 1u);
    EXPECT_EQ(api.RequestCount(), 0u);

    // The hold ends by itself after a minute, and a clock set back, which puts the failure in the
    // future, does not lengthen it: each time the next download offers the sign-in again.
    esitest::AgeHolds(kRetryHoldSeconds - 2);
    EXPECT_EQ(GetProductionAmount("Tritanium"), 0);
    EXPECT_EQ(browser.Seen(), 1);
    esitest::AgeHolds(2);
    EXPECT_EQ(GetProductionAmount("Tritanium"), 0);
    EXPECT_EQ(browser.Seen(), 2);
    esitest::AgeHolds(-3600);
    EXPECT_EQ(GetProductionAmount("Tritanium"), 0);
    EXPECT_EQ(browser.Seen(), 3);
    EXPECT_EQ(BoxTexts().size(), 6u);

    // GetUser, the explicit sign-in, offers it at once; this time the service takes the code, and the
    // downloads that failed for want of it go at once.
    signOn.SetTokenAnswer(200, fakes::FakeSignOn::TokenAnswer(fakes::FakeSignOn::Jwt(90000001, "Fake Pilot"), "kept"));
    BSTR name = nullptr;
    EXPECT_EQ(GetUser(&name), 90000001);
    SysFreeString(name);
    EXPECT_EQ(browser.Seen(), 4);
    api.Set(kJobs, 200, ThreeRuns());
    EXPECT_EQ(GetProductionAmount("Small Shield Extender II"), 3);
    EXPECT_EQ(api.RequestCount(), 1u);
    EXPECT_EQ(BoxTexts().size(), 6u);
}

// A refresh token dies (the application revoked, the password changed) while a character is known:
// GetUser answers only a character whose token can be sent, and a browser sign-in as another
// character makes every request name that one.
TEST_F(HoldsTest, TheSignedInCharacterIsAlwaysTheOneWhoseTokensAreHeld) {
    fakes::FakeSignOn signOn;
    g_OAuth.authorizeUrl = signOn.AuthorizeUrl().c_str();
    g_OAuth.tokenUrl = signOn.TokenUrl().c_str();
    std::atomic<bool> comesBack{true};
    SignInWatch browser([&](unsigned dialog) {
        if (!comesBack) {
            QpObserverPress(dialog, IDCANCEL);
            return;
        }
        signOn.SetChallenge(ssotest::Str(g_OAuth.codeChallenge));
        ssotest::VisitLoopback(g_OAuth.port, "/?code=fake-code&state=" + std::to_string(g_OAuth.stateNonce));
    });
    const auto getUser = [](std::string* name) {
        BSTR text = nullptr;
        const int id = GetUser(&text);
        *name = text ? reinterpret_cast<const char*>(text) : "";
        SysFreeString(text);
        return id;
    };
    std::string name;

    // A fresh token: the character learnt, and nobody asked.
    EXPECT_EQ(getUser(&name), esitest::kCharacter);
    EXPECT_EQ(name, "Fake Pilot");
    EXPECT_EQ(signOn.RequestCount(), 0u);

    // The token has aged and the service refuses the refresh: the sign-in opens, and the browser
    // comes back with another character.
    g_OAuth.tokenTime = CTime(time(nullptr) - 900);
    g_OAuth.refreshToken = "revoked";
    signOn.SetTokenAnswer(200, fakes::FakeSignOn::TokenAnswer(fakes::FakeSignOn::Jwt(90000002, "Other Pilot"), "new"));
    EXPECT_EQ(getUser(&name), 90000002);
    EXPECT_EQ(name, "Other Pilot");
    EXPECT_EQ(browser.Seen(), 1);
    const std::string otherJobs = "/characters/90000002/industry/jobs";
    api.Set(otherJobs, 200, "[]");
    EXPECT_EQ(GetProductionAmount("Tritanium"), 0);
    EXPECT_EQ(CountTarget(otherJobs), 1u);
    EXPECT_EQ(api.RequestCount(), 1u);

    // Dead once more, and this time the sign-in is aborted: nobody is signed in.
    g_OAuth.tokenTime = CTime(time(nullptr) - 900);
    g_OAuth.refreshToken = "revoked";
    comesBack = false;
    EXPECT_EQ(getUser(&name), 0);
    EXPECT_EQ(name, "Not Authenticated");
    EXPECT_EQ(browser.Seen(), 2);
}

}  // namespace
