// Invention answers: datacores, runs, material efficiency and chance, changed by a decryptor.
#include <cstdint>

#include "library/database/database.h"
#include "library/decryptors.h"
#include "library/esi/skills.h"
#include "library/export_support.h"
#include "library/exports.h"
#include "library/name_arguments.h"

namespace {

// Each invention record has this many datacore slots, so the host's positions are 1 and 2.
constexpr int kDatacores = 2;

// The decryptor's effect; none for a missing or empty name. A name that is no decryptor counts as
// none too, and is noted on `answer`.
const decryptor_effect& DecryptorNamed(const HostTextArg& name, answer_state& answer) {
    const item_entry* item = FindItemByName(name.Text());
    // Returns the effect that DecryptorEffect gives for the item's type id, or for type id 0 when
    // no item has the name; an effect whose type_id is 0 means no decryptor was found.
    const decryptor_effect& effect = DecryptorEffect(item ? item->type_id : 0);
    // A missing argument reads as empty text, so the name is noted only when one was given and
    // matched no decryptor.
    if (effect.type_id == 0 && !name.Text().IsEmpty())
        answer.Note(kUnknownArgument, "no decryptor is named \"" + name.Text() + "\"");
    return effect;
}

// The invention record of the invented item, or null, noted on `answer`, when the name is missing,
// unknown or no item that is invented.
const invention_entry* InventionOf(const HostTextArg& inventedItem, answer_state& answer) {
    const item_entry* item = NamedProduct(inventedItem, "the invented item", answer);
    if (!item) return nullptr;
    const invention_entry* record = FindInvention(item->type_id);
    // The name is a known item that has no invention record.
    if (!record) answer.Note(kUnknownArgument, "\"" + inventedItem.Text() + "\" is not invented");
    return record;
}

// "<what> of invented <item>", with " with <decryptor>" when one is named.
CString InventionAsked(const char* what, const HostTextArg& inventedItem, const HostTextArg& decryptor) {
    CString asked = CString(what) + " of invented " + inventedItem.Text();
    if (!decryptor.Text().IsEmpty()) asked += " with " + decryptor.Text();
    return asked;
}

}  // namespace

QUARNELS_EXPORT BSTR GetInventionItem(char** blueprint, short* index) {
    return RunExport<BSTR>("GetInventionItem", nullptr, [&](answer_state& answer) -> BSTR {
        const HostTextArg inventedItem(blueprint);
        // The question is set before any check, so every later note names the position, with 0
        // shown when it is missing.
        answer.asked.Format("datacore %d of invented %s", index ? int(*index) : 0,
                            static_cast<LPCSTR>(inventedItem.Text()));
        const invention_entry* record = InventionOf(inventedItem, answer);
        if (!index) NoteMissing(answer, "the position");
        if (!record || !index) return nullptr;
        // This maps 1 to slot 0 and 2 to slot 1. A position of 0 or below wraps around, so 0
        // becomes 65535, and the single comparison below also turns those away along with 3 and
        // above.
        const uint16_t slot = static_cast<uint16_t>(*index - 1);
        if (slot > kDatacores - 1) {
            CString why;
            why.Format("there is no datacore %d (1 or 2)", int(*index));
            answer.Note(kUnknownArgument, why);
            return nullptr;
        }
        // An empty slot answers null without a note, because the record simply has no datacore
        // there.
        if (record->datacore_id[slot] == 0) return nullptr;
        const item_entry* datacore = FindItemById(record->datacore_id[slot]);
        if (!datacore || !datacore->name) return nullptr;
        return MakeHostBstr(datacore->name);
    });
}

QUARNELS_EXPORT int GetInventionAmount(char** blueprint, char** datacore) {
    return RunExport<int>("GetInventionAmount", 0, [&](answer_state& answer) {
        const HostTextArg inventedItem(blueprint), datacoreName(datacore);
        answer.asked = datacoreName.Text() + " for inventing " + inventedItem.Text();
        const invention_entry* record = InventionOf(inventedItem, answer);
        const item_entry* datacoreItem = NamedItem(datacoreName, "the datacore", answer);
        if (!record || !datacoreItem) return 0;
        // A datacore that the invention does not use is needed 0 times: that is data.
        int amount = 0;
        // Both slots are checked and their quantities added, so a datacore listed in both slots
        // counts twice.
        for (int k = 0; k < kDatacores; ++k)
            if (record->datacore_id[k] == datacoreItem->type_id) amount += int(record->datacore_quantity[k]);
        return amount;
    });
}

QUARNELS_EXPORT int GetInventionRuns(char** blueprint, char** decryptor) {
    return RunExport<int>("GetInventionRuns", 0, [&](answer_state& answer) {
        const HostTextArg inventedItem(blueprint), decryptorName(decryptor);
        answer.asked = InventionAsked("runs", inventedItem, decryptorName);
        const invention_entry* record = InventionOf(inventedItem, answer);
        if (!record) return 0;
        const int runs = int(record->runs);
        // A null decryptor pointer skips the lookup. An empty or unknown name still goes through
        // DecryptorNamed and adds the runs of the effect it returns.
        if (!decryptor) return runs;
        return runs + DecryptorNamed(decryptorName, answer).runs;
    });
}

QUARNELS_EXPORT int GetInventionME(char** blueprint, char** decryptor) {
    // This value is computed before RunExport and also serves as its empty result. A thrown
    // exception, a missing record or a missing decryptor therefore all answer the no-decryptor
    // efficiency, not 0.
    const int noDecryptor = DecryptorEffect(0).materialEfficiency;
    return RunExport<int>("GetInventionME", noDecryptor, [&](answer_state& answer) {
        const HostTextArg inventedItem(blueprint), decryptorName(decryptor);
        answer.asked = InventionAsked("material efficiency", inventedItem, decryptorName);
        const invention_entry* record = InventionOf(inventedItem, answer);
        if (!record || !decryptor) return noDecryptor;
        return DecryptorNamed(decryptorName, answer).materialEfficiency;
    });
}

QUARNELS_EXPORT double GetInventionChance(char** blueprint, char** decryptor) {
    return RunExport<double>("GetInventionChance", 0.0, [&](answer_state& answer) {
        const HostTextArg inventedItem(blueprint), decryptorName(decryptor);
        answer.asked = InventionAsked("chance", inventedItem, decryptorName);
        const invention_entry* record = InventionOf(inventedItem, answer);
        if (!record) return 0.0;
        double chance;
        {
            // GetInventionChanceWithSkills expects its caller to hold the exports' lock because it
            // may download g_Skills. The lock is held only for this block and is released before
            // the decryptor step.
            ExportLockScope lock;
            // A call made again on this thread while another waits in a download answers 0.0 and
            // does not touch g_Skills.
            if (lock.Reentered()) {
                NoteReentered(answer);
                return 0.0;
            }
            chance = GetInventionChanceWithSkills(record, &answer);
        }
        if (!decryptor) return chance;
        const decryptor_effect& effect = DecryptorNamed(decryptorName, answer);
        // A factor of 0.0 leaves the chance unchanged. Otherwise it scales the chance: a chance of
        // 0.34 with a factor of 1.2 becomes 0.408.
        if (effect.chanceFactor != 0.0) chance *= effect.chanceFactor;
        return chance;
    });
}
