#pragma once

// The plan of a plan-mode turn, as it is stored with the messages: the JSON text of a
// content part of type "plano" ({"texto", "estado", and "executor" and "aprovacao_id" once
// approved}). Writers keep at most one such part per message; readers take the first.

#include "core/registros/models.h"

#include <QString>
#include <optional>

class PlanoDoTurno {
public:
    // A stored text longer than this is not read at all.
    static constexpr qsizetype kMaximoGuardado = 200'000;
    // The longest plan text (the writers never store a longer one).
    static constexpr qsizetype kMaximoDoTexto = 32'000;

    explicit PlanoDoTurno(QString texto, QString estado = QStringLiteral("rascunho"), QString executor = {},
                          QString aprovacaoId = {});

    QString texto;
    QString estado; // "pedido", "rascunho" or "aprovado"
    QString executor;
    QString aprovacaoId;

    // The stored form, members in order, the last two only when not empty.
    QString codificar() const;
    // None for every kind of bad input: too long, not a JSON object, wrong members, an
    // unknown state.
    static std::optional<PlanoDoTurno> ler(const std::optional<QString>& texto);
    // The first "plano" part of a message, read.
    static std::optional<PlanoDoTurno> daMensagem(const Message& mensagem);
    // The message's parts with every "plano" part replaced by one holding this plan (last).
    QList<ContentPart> emPartes(const QList<ContentPart>& partes) const;

    // The text has a heading line for steps, files and risks (Portuguese, English or Japanese).
    bool estruturaValida() const;
    bool podeEditar() const { return estado == u"rascunho"; }
    bool podeAprovar() const { return podeEditar() && estruturaValida(); }

    bool operator==(const PlanoDoTurno&) const = default;
};
