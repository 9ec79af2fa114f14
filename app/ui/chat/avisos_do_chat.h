#pragma once

// What the chat page lays over or under the history: the notice above the composer that
// says why chatting is not possible now and offers the one action that fixes it, and the
// invitation cards in the corner of the history for chats the model suggested.

#include "core/app_state/servicos.h"
#include "core/ferramentas/sugestoes_de_chat.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class AnimacaoNoRelogio;
class QVBoxLayout;

// Rebuilt by its owner (the page, whenever the sending service, the open conversation, the
// reconnection, the account or the providers change); empty (identified "chat-disponivel")
// when chatting is possible. A change between no notice and a notice, or between two notices,
// cross-fades the cards while the new one slides up from 8 % of its height below (220 ms),
// and the height follows in 240 ms, anchored at the top.
class ChatIndisponivel : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kTrocaMs = 220;
    static constexpr qint64 kAlturaMs = 240;

    explicit ChatIndisponivel(const FilaDeEnvio& envio = servicos::envio(),
                              const ConversaAberta& aberta = servicos::conversaAberta(),
                              Religador& religador = servicos::religador(),
                              const SessaoDaConta& sessao = servicos::sessaoDaConta(), QWidget* pai = nullptr);
    // `sempre`: built again even when the reason is the same (the theme changed).
    void atualizar(bool sempre = false);
    // Carries out an action by its label ("Reconectar", or anything that opens the settings).
    void resolverParaTeste(const QString& acao);
    // The settings screen opener (the page gives its own).
    std::function<void()> abrirAjustes;

    // The card shown now (none while chatting is possible) and the one leaving, if any.
    QWidget* cartao() const { return _cartao; }
    QWidget* saindo() const { return _saindo; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    void _trocar(QWidget* novo, bool animar);

    const FilaDeEnvio& _envio;
    const ConversaAberta& _aberta;
    Religador& _religador;
    const SessaoDaConta& _sessao;
    void _dispor();
    void _fimDaTroca();
    QPointer<QWidget> _cartao;
    QPointer<QWidget> _saindo;
    AnimacaoNoRelogio* _troca = nullptr;
    AnimacaoNoRelogio* _altura = nullptr;
    int _alturaDe = 0;
    QString _chave;
    QString _identidade;
};

// One card per suggestion of the open conversation, stacked at the right.
class ConvitesDeChat : public QWidget {
    Q_OBJECT
public:
    ConvitesDeChat(std::function<void(SugestaoDeChat)> abrir, QWidget* pai = nullptr,
                   SugestoesDeChat& sugestoes = servicos::sugestoesDeChat());
    void definirConversa(const std::optional<QString>& conversaId);
    int quantos() const { return _quantos; }
    // Built again (the theme changed).
    void reconstruir() { _montar(); }

private:
    void _montar();
    std::function<void(SugestaoDeChat)> _abrir;
    SugestoesDeChat& _sugestoes;
    QString _conversaId;
    QVBoxLayout* _coluna = nullptr;
    int _quantos = 0;
};
