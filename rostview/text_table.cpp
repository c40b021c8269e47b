#include "rostview/text_table.h"

void text_table_release(text_table& table) {
    // Assigning an empty text would keep the allocation; a swap gives it back.
    for (auto& text : table)
        std::string().swap(text);
}
