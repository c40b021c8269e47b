/*
 * Holds the start-up form in one variable, full service until set.
 */
#include "lib/runtime/form.h"

namespace {

program_form current_form = program_form::full_service;

} // namespace

program_form lib_form() {
    return current_form;
}

void lib_set_form(program_form form) {
    current_form = form;
}
