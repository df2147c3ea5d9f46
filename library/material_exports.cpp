// Manufacturing answers from the built-in database: volumes and bills of materials.
#include <climits>
#include <cmath>
#include <cstdint>

#include "library/database/database.h"
#include "library/export_support.h"
#include "library/exports.h"
#include "library/name_arguments.h"

namespace {
constexpr int kMaterialSlots = 25;

// The product's bill of materials, or null, noted on `answer`, when the name is missing, unknown or
// not manufactured.
const blueprint_entry* BillOfMaterials(const HostTextArg& product, answer_state& answer) {
    const item_entry* item = NamedProduct(product, "the product", answer);
    if (!item) return nullptr;
    const blueprint_entry* bill = FindBlueprint(item->type_id);
    if (!bill) answer.Note(kUnknownArgument, "\"" + product.Text() + "\" is not manufactured");
    return bill;
}

// The slot of a one-based position argument within `slots`, or -1, noted on `answer`, when it is
// missing or out of range. `what` names it ("material"); empty slots are the caller's to judge.
int SlotOf(const short* position, int slots, const char* what, answer_state& answer) {
    if (!position) {
        NoteMissing(answer, "the position");
        return -1;
    }
    const uint16_t slot = static_cast<uint16_t>(*position - 1);
    if (slot < slots) return slot;
    CString why;
    why.Format("there is no %s %d (1 to %d)", what, int(*position), slots);
    answer.Note(kUnknownArgument, why);
    return -1;
}

// The units of a base quantity at a material efficiency factor (0.9 for ME 10), rounded to a cent
// as the game shows the quantity, then up: 1000 x 0.967 is 967, not the 968 that the binary error
// of 0.967 would give.
double UnitsAtEfficiency(int64_t baseUnits, double factor) {
    const double cents = std::round(static_cast<double>(baseUnits) * factor * 100.0);
    return std::ceil(cents / 100.0);
}

// How many elements of an array a host passed may be written: all of its dimensions' elements, at
// most kMaterialSlots; 0 when the array cannot hold elements of the expected size.
int WritableSlots(const SAFEARRAY* array, ULONG elementSize, bool exactSize) {
    if (!array || !array->pvData || array->cDims == 0) return 0;
    if (exactSize ? array->cbElements != elementSize : array->cbElements < elementSize) return 0;
    uint64_t elements = 1;
    for (USHORT d = 0; d < array->cDims && elements > 0; ++d) elements *= array->rgsabound[d].cElements;
    return elements < uint64_t(kMaterialSlots) ? int(elements) : kMaterialSlots;
}

char* Slot(SAFEARRAY* array, int index) { return static_cast<char*>(array->pvData) + size_t(index) * array->cbElements; }

void StoreBstr(SAFEARRAY* array, int index, BSTR value) {
    BSTR* slot = reinterpret_cast<BSTR*>(Slot(array, index));
    if (*slot) SysFreeString(*slot);
    *slot = value;
}

void StoreInt(SAFEARRAY* array, int index, int32_t value) { *reinterpret_cast<int32_t*>(Slot(array, index)) = value; }
}  // namespace

QUARNELS_EXPORT double GetVolume(char** item) {
    return RunExport<double>("GetVolume", 0.0, [&](answer_state& answer) {
        const HostTextArg name(item);
        answer.asked = "volume of " + name.Text();
        const item_entry* entry = NamedItem(name, "the item", answer);
        return entry ? entry->volume : 0.0;
    });
}

QUARNELS_EXPORT int Blueprint(char** product, SAFEARRAY** names, SAFEARRAY** amounts, short* portion) {
    return RunExport<int>("Blueprint", 0, [&](answer_state& answer) {
        if (!names || !amounts || !portion) {
            NoteMissing(answer, "an array or the portion");
            return 0;
        }
        SAFEARRAY* nameArray = *names;
        SAFEARRAY* amountArray = *amounts;
        // Arrays that are missing or too small for the elements are never written past their end.
        const int nameSlots = WritableSlots(nameArray, sizeof(BSTR), true);
        const int amountSlots = WritableSlots(amountArray, sizeof(int32_t), false);
        if (nameSlots == 0 || amountSlots == 0) {
            answer.Note(kUnknownArgument, "the arrays take no materials (a String and a Long array are needed)");
            return 0;
        }

        for (int i = 0; i < nameSlots; ++i) StoreBstr(nameArray, i, nullptr);
        for (int i = 0; i < amountSlots; ++i) StoreInt(amountArray, i, 0);

        const HostTextArg productName(product);
        answer.asked = "bill of materials of " + productName.Text();
        const blueprint_entry* bill = BillOfMaterials(productName, answer);
        // A known item that is not manufactured still gives 1, with the arrays emptied.
        if (!bill) return FindProductByName(productName.Utf8()) ? 1 : 0;

        *portion = static_cast<short>(static_cast<uint16_t>(bill->quantity_per_run));
        for (int i = 0; i < kMaterialSlots; ++i) {
            if (bill->material_id[i] == 0) continue;
            if (i < nameSlots) {
                const item_entry* material = FindItemById(bill->material_id[i]);
                StoreBstr(nameArray, i, MakeHostBstr(material ? material->name : "???"));
            }
            if (i < amountSlots) StoreInt(amountArray, i, static_cast<int32_t>(bill->material_quantity[i]));
        }
        return 1;
    });
}

QUARNELS_EXPORT BSTR GetMaterialName(char** product, short* index) {
    return RunExport<BSTR>("GetMaterialName", nullptr, [&](answer_state& answer) -> BSTR {
        const HostTextArg productName(product);
        answer.asked.Format("material %d of %s", index ? int(*index) : 0, static_cast<LPCSTR>(productName.Text()));
        const blueprint_entry* bill = BillOfMaterials(productName, answer);
        const int slot = SlotOf(index, kMaterialSlots, "material", answer);
        // A place of the bill beyond its last material is empty: no name, and no failure.
        if (!bill || slot < 0 || bill->material_id[slot] == 0) return nullptr;
        const item_entry* material = FindItemById(bill->material_id[slot]);
        if (!material || !material->name) return nullptr;
        return MakeHostBstr(material->name);
    });
}

QUARNELS_EXPORT int GetMaterialAmount(char** product, char** material, int* quantity, double* mePercent) {
    return RunExport<int>("GetMaterialAmount", 0, [&](answer_state& answer) {
        const HostTextArg productName(product), materialName(material);
        answer.asked.Format("%s for %d %s", static_cast<LPCSTR>(materialName.Text()), quantity ? *quantity : 0,
                            static_cast<LPCSTR>(productName.Text()));
        const blueprint_entry* bill = BillOfMaterials(productName, answer);
        const item_entry* materialItem = NamedItem(materialName, "the material", answer);
        if (!quantity) NoteMissing(answer, "the quantity");
        if (!bill || !materialItem || !quantity) return 0;
        int slot = -1;
        for (int i = 0; i < kMaterialSlots; ++i) {
            if (bill->material_id[i] == materialItem->type_id) {
                slot = i;
                break;
            }
        }
        if (slot < 0) return 0;

        // A negative quantity or an ME above 100 (a negative factor) has no meaningful answer.
        const int wanted = *quantity;
        if (wanted < 0) {
            CString why;
            why.Format("the quantity %d is below 0", wanted);
            answer.Note(kUnknownArgument, why);
            return 0;
        }
        double factor = 1.0;
        if (mePercent) {
            if (!(*mePercent <= 100.0)) {
                CString why;
                why.Format("the material efficiency %g is above 100", *mePercent);
                answer.Note(kUnknownArgument, why);
                return 0;
            }
            factor = (100.0 - *mePercent) / 100.0;
        }
        const int64_t perRun = bill->quantity_per_run;
        const int64_t runs = wanted / perRun + (wanted % perRun != 0 ? 1 : 0);
        // 64-bit product and a saturated result: large orders must not wrap around.
        const double need = UnitsAtEfficiency(runs * int64_t(bill->material_quantity[slot]), factor);
        const double result = need > double(runs) ? need : double(runs);
        return result >= double(INT_MAX) ? INT_MAX : static_cast<int>(result);
    });
}

QUARNELS_EXPORT int GetMaterialTypes(char** product) {
    return RunExport<int>("GetMaterialTypes", 0, [&](answer_state& answer) {
        const HostTextArg productName(product);
        answer.asked = "materials of " + productName.Text();
        const blueprint_entry* bill = BillOfMaterials(productName, answer);
        if (!bill) return 0;
        int count = 0;
        for (int i = 0; i < kMaterialSlots; ++i)
            if (bill->material_id[i] != 0) ++count;
        return count;
    });
}
