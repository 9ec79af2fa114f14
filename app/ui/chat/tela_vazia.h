#pragma once

// The screen a conversation shows while it has no message: it greets the person, says
// which mode the conversation runs in and offers the next step: how to use the
// conversation (the mode fork), the project folder code mode needs, a suggested prompt,
// or a provider when none exists. A companion's conversation shows the companion's
// welcome instead. Rebuilt from the services it reads; keeps no state of its own.

#include "core/app_state/servicos.h"
#include "core/registros/models.h"
#include "ui/base/rotulo_lumora.h"
#include "ui/chat/servicos_do_chat.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class AjustesDaConversa;
class AprenderLumora;
class ChatPage;
class ConversaAberta;
class Provedores;
class SessaoDaConta;
class QScrollArea;
class QVBoxLayout;
class TelaVazia;

namespace tela_vazia {

// The mode a conversation is shown in: ZU mode, else code mode, else plain chat.
ContextoVisual contextoDe(bool zu, bool codigo);
// The invitation of a mode (translated).
QString convite(ContextoVisual contexto);
// The first name of an account name: trimmed, the part before the first run of blanks;
// empty for a missing or blank name.
QString nome(const std::optional<QString>& nomeDaConta);

// One suggested prompt: its label, icon and the prompt it puts into the composer
// (Portuguese; translated where shown and where used).
struct Sugestao {
    QString rotulo;
    QString icone;
    QString prompt;
};
// The four suggestions of a mode, in order.
const QList<Sugestao>& sugestoes(ContextoVisual contexto);

// The composer shows unless the screen asks how to use the conversation, or a code chat
// still waits for its project folder while the learning guide is not running.
bool mostraCompositor(const ConversaAberta& conversa, const AjustesDaConversa& ajustes,
                      const AprenderLumora& guia);

// The project choice of the open conversation: the project chooser anchored at `ancora`,
// then, while `tela` is still shown, the conversation is bound to the current project of
// `projetos` (none when there is none); with `abrirPainel` and a current project, its side
// panel opens in `area`.
QCoro::Task<> escolherProjetoDaConversa(QWidget* ancora, QPointer<QWidget> tela, bool abrirPainel,
                                        ConversaAberta& aberta, Projetos& projetos = servicos::projetos(),
                                        AreaTrabalho& area = servicos_ui::areaTrabalho());

// The screen as the chat page shows it: a chip replaces the composer's text and gives it
// the focus, the key button opens the settings, the folder card runs the project choice.
TelaVazia* paraAPagina(ChatPage* pagina);

// The mode fork lays its tiles in a grid of two from this width, in one column below it.
inline constexpr int larguraDaGrade = 620;
// The screen's content is centred and at most this wide.
inline constexpr int larguraDoConteudo = 720;

} // namespace tela_vazia

// One choice tile of the mode fork: an icon on a tinted square, the title, the description
// and a chevron, on the accent's tint; the whole tile is pressed.
class EscolhaDeModo : public QFrame {
    Q_OBJECT
public:
    EscolhaDeModo(const QString& icone, const QString& titulo, const QString& descricao, QColor destaque,
                  std::function<void(QWidget*)> acao, QWidget* pai = nullptr);
    void tocar();

protected:
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    std::function<void(QWidget*)> _acao;
};

// The mode fork: plain chat, code, ZU (when offered) and MCP (when offered), as a grid of
// two columns ("lumora-mode-grid") from 620 px of its own width, else one column
// ("lumora-mode-list").
class BifurcacaoDeModo : public QWidget {
    Q_OBJECT
public:
    struct Acoes {
        std::function<void(QWidget*)> codar;
        std::function<void()> conversar;
        std::function<void()> zu;
        std::function<void(QWidget*)> mcp;
    };
    BifurcacaoDeModo(Acoes acoes, bool ofereceZu, bool ofereceMcp, QWidget* pai = nullptr);
    bool emGrade() const { return _emGrade; }
    QList<EscolhaDeModo*> escolhas() const { return _escolhas; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    void _dispor(bool grade);
    QList<EscolhaDeModo*> _escolhas;
    QWidget* _corpo = nullptr;
    bool _emGrade = false;
};

// One suggested prompt as a chip.
class TagSugerida : public QFrame {
    Q_OBJECT
public:
    TagSugerida(const QString& rotulo, const QString& icone, std::function<void()> acao,
                QWidget* pai = nullptr);
    void tocar();

protected:
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    std::function<void()> _acao;
};

class TelaVazia : public QWidget {
    Q_OBJECT
public:
    struct Acoes {
        // Puts a text into the composer and gives it the focus; nothing is sent.
        std::function<void(QString)> porNoCompositor;
        std::function<void()> abrirAjustes;
        // Lets the person pick the project and binds it to the conversation.
        std::function<QCoro::Task<>(QWidget*)> escolherProjeto;
    };
    explicit TelaVazia(Acoes acoes, ServicosDoChat servicos = {}, QWidget* pai = nullptr);

    // Builds the content again from the services when what it shows changed; while the
    // screen is hidden or its conversation has messages, once it shows again.
    void reconstruir();
    // How many times the content was built.
    int reconstrucoes() const { return _reconstrucoes; }
    QScrollArea* rolagem() const { return _rolagem; }
    BifurcacaoDeModo* bifurcacao() const { return _bifurcacao; }

protected:
    void resizeEvent(QResizeEvent* evento) override;
    void changeEvent(QEvent* evento) override;
    void showEvent(QShowEvent* evento) override;

private:
    QString _assinatura() const;
    QWidget* _titulo(bool escolherModo, ContextoVisual contexto, const QString& nome, bool largo);
    QCoro::Task<> _codar(QPointer<QWidget> contexto);

    ServicosDoChat _servicos;
    const ConversaAberta& _conversa;
    AjustesDaConversa& _ajustes;
    const Provedores& _provedores;
    const SessaoDaConta& _sessao;
    Acoes _acoes;
    QScrollArea* _rolagem = nullptr;
    QPointer<QWidget> _conteudo;
    QPointer<BifurcacaoDeModo> _bifurcacao;
    QString _feita;
    bool _adiada = false;
    int _reconstrucoes = 0;
};
