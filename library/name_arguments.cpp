// Name arguments of the exports.
#include "library/name_arguments.h"

namespace {
// Shared by both lookups: a missing name is noted as missing and never looked up, and an unknown
// one is noted as an unknown argument. Either way null is returned.
const item_entry* Named(const item_entry* (*find)(const char*), const HostTextArg& name, const char* what,
                        answer_state& answer) {
    if (name.Missing()) {
        NoteMissing(answer, what);
        return nullptr;
    }
    const item_entry* item = find(name.Utf8());
    // The reason quotes the name as Text() gives it, while the lookup was given its UTF-8 form.
    if (!item) answer.Note(kUnknownArgument, NoItemNamed(name.Text()));
    return item;
}
}  // namespace

const item_entry* NamedItem(const HostTextArg& name, const char* what, answer_state& answer) {
    return Named(&FindItemByName, name, what, answer);
}

const item_entry* NamedProduct(const HostTextArg& name, const char* what, answer_state& answer) {
    return Named(&FindProductByName, name, what, answer);
}
