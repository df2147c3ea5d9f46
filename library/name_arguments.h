// The exports' arguments that name an item: looked up in the built-in tables, and a name that is
// missing or unknown noted on the export's answer.
#pragma once

#include "library/answer_state.h"
#include "library/database/database.h"
#include "library/export_support.h"

// The item of the name (FindItemByName), or null. `what` names the argument ("the material").
const item_entry* NamedItem(const HostTextArg& name, const char* what, answer_state& answer);

// The item of a product or invented-item name (FindProductByName, which also takes a blueprint's
// name), or null.
const item_entry* NamedProduct(const HostTextArg& name, const char* what, answer_state& answer);
