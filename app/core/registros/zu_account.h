#pragma once

// The snapshot of the account signed in on the account server, read from "/me" and
// kept between runs as the preference "retrato_conta".

#include "core/base/json.h"

#include <QList>
#include <QMap>
#include <QString>
#include <utility>

// A label the account carries, its name by language code.
struct ZuRotuloConta {
    QString id;
    // (language code, name) in the account's order.
    QList<std::pair<QString, QString>> nomes;
    QString cor;

    // The name in that language, else in "pt", else the first one; the id without names.
    QString nome(const QString& idioma) const;

    // "nome" as an object maps every key to text; otherwise it is the single "pt"
    // entry (the text of "nome", else of "id").
    static ZuRotuloConta fromJson(const Json& objeto);
    Json toJson() const;
};

// A shortcut the account offers.
struct ZuAtalho {
    QString id;
    QString titulo;
    QString descricao;
    QString icone;
    QString url;

    static ZuAtalho fromJson(const Json& objeto);
    Json toJson() const;
};

struct ZuAccount {
    // Inline avatars longer than this stay out of the local snapshot.
    static constexpr qsizetype maximoDoAvatarNoRetrato = 98'304;

    QString id;
    QString name;
    QString email;
    // "user" when absent.
    QString role = QStringLiteral("user");
    QString avatar_url;
    // Conversations the account holds on the server; sizes the first sync.
    qint64 conversations = 0;
    QString plan;
    // "plan_label", else "plan".
    QString plan_label;
    // The account may use ZU mode ("features" → "zu_mode").
    bool zu_mode = false;
    qint64 mensagens = 0;
    qint64 limite_mensagens = 0;
    // A missing "usage" or "ilimitado" reads as unlimited.
    bool ilimitado = true;
    qint64 semana = 0;
    qint64 limite_semana = 0;
    qint64 chamadas = 0;
    qint64 limite = 0;
    QList<ZuAtalho> shortcuts;
    QString papel;
    QList<ZuRotuloConta> rotulos;

    // Texts take any value's text form, numbers are truncated; missing values take
    // the defaults above.
    static ZuAccount fromJson(const Json& objeto);
    // The snapshot kept between runs; fromJson reads it back unchanged.
    Json toLocalSnapshot() const;
};
