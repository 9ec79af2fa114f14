#pragma once

// What the chat page lays over or under the history: the notice above the composer that
// says why chatting is not possible now and offers the one action that fixes it, and the
// invitation cards in the corner of the history for chats the model suggested.

#include "core/ferramentas/sugestoes_de_chat.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

// Rebuilt whenever the central state changes; empty (identified "chat-disponivel") when
// chatting is possible.
class ChatIndisponivel : public QWidget {
    Q_OBJECT
public:
    explicit ChatIndisponivel(QWidget* pai = nullptr);
    // `sempre`: built again even when the reason is the same (the theme changed).
    void atualizar(bool sempre = false);
    // Carries out an action by its label ("Reconectar", or anything that opens the settings).
    void _resolver(const QString& acao);
    // The settings screen opener (the page gives its own).
    std::function<void()> abrirAjustes;

private:
    QVBoxLayout* _coluna = nullptr;
    QString _identidade;
};

// One card per suggestion of the open conversation, stacked at the right.
class ConvitesDeChat : public QWidget {
    Q_OBJECT
public:
    ConvitesDeChat(std::function<void(SugestaoDeChat)> abrir, QWidget* pai = nullptr);
    void definirConversa(const std::optional<QString>& conversaId);
    int quantos() const { return _quantos; }
    // Built again (the theme changed).
    void reconstruir() { _montar(); }

private:
    void _montar();
    std::function<void(SugestaoDeChat)> _abrir;
    QString _conversaId;
    QVBoxLayout* _coluna = nullptr;
    int _quantos = 0;
};
