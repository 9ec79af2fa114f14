/*
 * Builds the account snapshot from a JSON object, field by field, so that one missing field
 * doesn't spoil the others.
 */
#include "core/app_state/zu_account.h"

ZuAccount ZuAccount::fromJson(const Json& o) {
    auto texto = [&o](const char* chave) {
        const Json* v = json::campo(o, chave);
        return v ? json::formaDeTexto(*v) : QString();
    };
    ZuAccount c;
    c.id = texto("id");
    c.name = texto("name");
    c.email = texto("email");
    if (const Json* v = json::campo(o, "role")) c.role = json::formaDeTexto(*v);
    c.plan = texto("plan");
    // The type test keeps a non-number from reaching the conversion: "12" as a string leaves 0,
    // while 12.9 gives 12.
    if (const Json* v = json::campo(o, "conversations"); v && v->is_number())
        c.conversations = json::inteiroTruncado(o, "conversations").value_or(0);
    if (const Json* f = json::campo(o, "features"); f && f->is_object())
        if (const Json* z = json::campo(*f, "zu_mode"); z && z->is_boolean()) c.zu_mode = z->get<bool>();
    return c;
}
