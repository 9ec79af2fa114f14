#pragma once

// The bench: the frame around the chat column of the chat page: the chat on the left, the
// terminal dock under it and the side panel on the right, each shown and sized by the
// work-area layout. It owns the keyboard shortcuts that open and close the panels and the
// dock; they act while the focus is anywhere inside the bench, also inside views that
// swallow keys (a terminal).

#include "core/app_state/servicos.h"
#include "core/projetos/projeto.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/servicos_da_interface.h"

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QKeyEvent;
class QLabel;

namespace area_trabalho {

// One bench shortcut: Control held, Command (Meta) and Shift not, Alt exactly when `alt`. Its
// action works the layout it is given.
struct AtalhoDaBancada {
    Qt::Key tecla;
    bool alt = false;
    std::function<void(AreaTrabalho&)> acao;
    bool aceita(const QKeyEvent& evento) const;
};
// The shortcuts, in order: Control+` and Control+J toggle the dock; Control+Alt+S, T, N, P
// and L toggle the summary, terminal, browser, project and library panels; Control+,
// opens the settings while the bench is on screen.
const QList<AtalhoDaBancada>& atalhosDaBancada();
// Runs the first shortcut that accepts the key event on `area` and answers whether one did.
// Views that swallow keys call it before handling a key themselves.
bool atalhoDaBancada(QObject* foco, QKeyEvent* evento, AreaTrabalho& area);
// The object name that identifies the bench's focus element.
inline constexpr char chaveDaBancada[] = "bancada";

} // namespace area_trabalho

// A resize handle: a strip 6 px thick along its edge, lit while held or under the pointer
// (the dock's always shows a grip a person sees), reporting the drag's delta along its axis
// (vertical: the dock's handle, dragged up and down).
class Puxador : public QWidget {
    Q_OBJECT
public:
    Puxador(bool vertical, std::function<void(double)> arrastou, QWidget* pai = nullptr);
    bool vertical() const { return _vertical; }

protected:
    bool event(QEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseMoveEvent(QMouseEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;

private:
    bool _vertical;
    std::function<void(double)> _arrastou;
    std::optional<QPointF> _ultimo;
};

// The side panel's header: the kind's icon and label and a close button.
class CabecalhoPainel : public QFrame {
    Q_OBJECT
public:
    CabecalhoPainel(Painel painel, AreaTrabalho& area, QWidget* pai = nullptr);
};

class QHBoxLayout;

class Bancada : public QWidget {
    Q_OBJECT
public:
    // The panels follow the open conversation and its modes.
    explicit Bancada(QWidget* conteudo, ConversaAberta& aberta = servicos::conversaAberta(),
                     const AjustesDaConversa& ajustes = servicos::ajustes(),
                     SessaoDaConta& sessao = servicos::sessaoDaConta(),
                     ListaDeConversas& lista = servicos::lista(), QWidget* pai = nullptr,
                     RevisaoDeAlteracoes& revisao = servicos::revisao(),
                     Projetos& projetos = servicos::projetos(),
                     AreaTrabalho& area = servicos_ui::areaTrabalho(),
                     VisualizadoresDeArquivo& visualizadores = servicos_ui::visualizadoresDeArquivo(),
                     tema::Avisos& avisos = servicos_ui::avisos());
    ~Bancada() override;

    QWidget* conteudo() const { return _conteudo; }
    QWidget* doca() const { return _doca; }
    QWidget* painel() const { return _painel; }
    Puxador* puxadorDaDoca() const { return _puxadorDaDoca; }
    Puxador* puxadorDoPainel() const { return _puxadorDoPainel; }
    // The key of what the side panel shows ("resumo-<id>", ...), empty while closed.
    QString chaveDoPainel() const { return _chaveDoPainel; }
    // The bench on screen, or none.
    static Bancada* naTela();

    // The chat keeps this width beside an open side panel; a panel that would leave it less
    // narrows down to its own minimum, and under that it lies over the chat's right side.
    static constexpr int kLarguraMinimaDoChat = 440;
    static constexpr int kLarguraMinimaDoPainel = 280;
    // The open side panel lies over the chat instead of beside it.
    bool painelSobreposto() const { return _sobreposto; }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;

private:
    void _reconstruir();
    // Places the open side panel beside the chat or over it, for the bench's present width.
    void _acomodarPainel();
    void _aoMudarEstado();
    QWidget* _conteudoDoPainel(Painel painel, const QString& id);
    // The project the open conversation names, found by name in the registry; none when it
    // names none (another project being the registry's current one changes nothing here).
    std::optional<Projeto> _projetoDaConversa() const;
    QWidget* _textoNoCentro(const QString& texto, const QString& nome);

    ConversaAberta& _aberta;
    const AjustesDaConversa& _ajustes;
    // The terminal's SSH form belongs to the signed-in account.
    SessaoDaConta& _sessao;
    // The project memory's chip reads the conversations through it.
    ListaDeConversas& _lista;
    // The memory page undoes turns of a project outside git through it.
    RevisaoDeAlteracoes& _revisao;
    // The project panel shows the project the conversation names, found here by name.
    Projetos& _projetos;
    // The side panel, the dock and their sizes.
    AreaTrabalho& _area;
    // The file panel shows the conversation's active viewer file.
    VisualizadoresDeArquivo& _visualizadores;
    // The theme's changes: the surfaces and the summary panel are drawn again.
    tema::Avisos& _avisos;
    std::optional<QString> _conversaId;
    bool _zu = false;
    std::optional<bool> _codigo;
    QString _nomeDoProjeto;

    QWidget* _conteudo;
    QHBoxLayout* _linha = nullptr;
    bool _sobreposto = false;
    Puxador* _puxadorDaDoca = nullptr;
    QFrame* _doca = nullptr;
    Puxador* _puxadorDoPainel = nullptr;
    QFrame* _painel = nullptr;
    QPointer<QWidget> _corpoDoPainel;
    QPointer<QWidget> _cabecalhoDoPainel;
    QPointer<QWidget> _corpoDaDoca;
    QString _chaveDoPainel;
    QString _chaveDaDoca;
};
