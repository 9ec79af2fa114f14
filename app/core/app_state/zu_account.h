#pragma once

// The snapshot of the account signed in on the account server, read from "/me".

#include "core/json.h"

#include <QString>

struct ZuAccount {
    QString id;
    QString name;
    QString email;
    // "user" when absent.
    QString role = QStringLiteral("user");
    QString plan;
    // Conversations the account holds on the server; sizes the first sync.
    qint64 conversations = 0;
    // The account may use ZU mode ("features" → "zu_mode").
    bool zu_mode = false;

    // Texts take any value's text form, numbers are truncated; missing values take
    // the defaults above.
    static ZuAccount fromJson(const Json& objeto);
};
