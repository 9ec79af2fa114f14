#pragma once

// Above the composer of a shared AI chat: the message being replied to, who records or types,
// what the room's AI is doing, one's own prompts waiting in the room's queue with their place
// and a way to withdraw them, and who has read one's last prompt. Built again from the engine
// whenever it or the open conversation changes; nothing of its own is kept.

#include "core/registros/models.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class ChatCompartilhado;
class QVBoxLayout;

class BarraDoChatCompartilhado : public QWidget {
    Q_OBJECT
public:
    // What the bar reads of the screen: the open conversation and its messages.
    struct Tela {
        std::function<std::optional<QString>()> conversaAberta;
        std::function<QList<Message>()> mensagens;
    };
    BarraDoChatCompartilhado(ChatCompartilhado& compartilhado, Tela tela, QWidget* pai = nullptr);

    // The conversation whose room the bar shows; none shows nothing.
    void definirConversa(const std::optional<QString>& conversaId);
    // Builds the rows again from what the engine holds now.
    void reconstruir();
    // The texts of the rows in order (for the person's screen reader and the tests).
    QStringList linhas() const;

    // The first names of the other people who have seen `eu`'s last prompt of `mensagens`,
    // when no later prompt came; `estado` is the room's live state.
    static QStringList quemLeuAMinhaUltima(const QList<Message>& mensagens, const Json& estado,
                                           const QString& eu);

private:
    void _linha(const QString& icone, const QString& texto, const QString& chave, bool primaria = false,
                bool viva = false, QWidget* botao = nullptr);

    ChatCompartilhado& _compartilhado;
    Tela _tela;
    std::optional<QString> _conversa;
    QVBoxLayout* _coluna = nullptr;
    QStringList _linhas;
};
