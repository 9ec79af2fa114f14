#pragma once

// One conversation's terminal on screen (the chat bench's terminal dock and side panel, the
// SSH servers' terminal page): a header bar with where the shell runs ("bash" here, else
// user@host), the current project and its commands ("Escolher onde rodar", "Limpar",
// "Encerrar sessão", and in the bench where the terminal sits), a strip with the problems and
// the test counts found in the output, a notice when the terminal is blocked or closed, and
// the screen's text, to which typed keys go while a shell is open. Once the screen has drawn its
// first frame, the view opens the terminal (when it is not open) on the next turn of the loop,
// so the page shows before the shell starts. Rebuilt whenever the
// terminal tells of a change; the output is analysed at most once per 700 ms, over its last
// 400 lines.

#include "core/app_state/servicos.h"
#include "core/projetos/projeto.h"
#include "core/terminal/emulador.h"
#include "core/terminal/resumo_de_testes.h"
#include "core/terminal/terminal.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/terminal_view/tela_do_emulador.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QLabel;
class QObject;
class QPushButton;
class QTimer;
class QToolButton;
class SessaoDaConta;
class TamanhoEstavel;
class Terminal;

namespace relogio {
class Temporizador;
}

namespace terminal_view {

// What the output tells: the problems it reports at a file position, and the test counts
// when it counts at least one passed, failed or skipped test.
struct LeituraDaSaida {
    QList<ProblemaCodigo> problemas;
    std::optional<ResumoTestes> resumo;
};
LeituraDaSaida lerSaidaDoTerminal(const QString& texto);
// The lines analysed: the last 400 of the output.
inline constexpr qsizetype kLinhasAnalisadas = 400;
// How long output flows before it is analysed again.
inline constexpr qint64 kIntervaloDaAnaliseMs = 700;

// The shortcuts of the page around the terminal, tried before a key goes to the shell: true
// when one took the key. The bench that hosts the terminal sits above it and fills this in.
std::function<bool(QObject* foco, QKeyEvent* evento)>& atalhosDaPagina();

// The strip under the header: "<n> Problemas" (an error's icon and colour when one of them
// is an error, else a muted warning) opening the list, and "Testes: <n> passaram · <n>
// falharam · <n> ignorados" (green when nothing failed). Hidden when there is neither.
class BarraDaSaidaDoTerminal : public QWidget {
    Q_OBJECT
public:
    explicit BarraDaSaidaDoTerminal(QWidget* pai = nullptr);
    void definir(const QList<ProblemaCodigo>& problemas, const std::optional<ResumoTestes>& resumo);
    QPushButton* botaoProblemas() const { return _problemas; }
    QLabel* linhaDosTestes() const { return _testes; }
    // "erro" or "aviso": the problems button's look.
    QString tomDosProblemas() const { return _tom; }

Q_SIGNALS:
    void problemasPedidos();

private:
    QPushButton* _problemas = nullptr;
    QLabel* _testes = nullptr;
    QString _textoDosTestes;
    QString _tom;
};

// Asks where the terminal runs: "Este computador" (back to a local shell) or "Servidor por
// SSH" (the SSH connection form for it, filled with the server connected elsewhere when this
// terminal has none, among `terminais`).
QCoro::Task<> escolherDestino(QWidget* contexto, std::shared_ptr<Terminal> terminal, SessaoDaConta& sessao,
                              const Terminais& terminais = servicos::terminais());
// The server another terminal is connected to now (the connections page's, an automatic
// one): the first among `terminais` other than `este`; none when none is.
std::optional<Servidor> servidorConectadoEmOutro(const std::shared_ptr<Terminal>& este,
                                                 const QList<std::shared_ptr<Terminal>>& terminais);

// The terminal's screen (see TelaDoEmulador): keys typed into it go to the shell, the bench's
// shortcuts first; the block cursor shows while a shell is open.
class TelaDoTerminal : public TelaDoEmulador {
    Q_OBJECT
public:
    explicit TelaDoTerminal(std::shared_ptr<Terminal> terminal, QWidget* pai = nullptr);

Q_SIGNALS:
    // A click (no text selected) on a "path:line" reference of the output.
    void referenciaClicada(QString caminho, int linha);

protected:
    bool teclaDaPagina(QKeyEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;

private:
    std::shared_ptr<Terminal> _terminal;
};

// The services and registries a terminal's view reads, each the process's own unless a test
// gives another: the conversations whose project a clicked path belongs to, the projects that
// resolve it, and the terminals the view shows.
struct ServicosDaVistaDoTerminal {
    const ConversaAberta& conversaAberta = servicos::conversaAberta();
    const ListaDeConversas& lista = servicos::lista();
    Projetos& projetos = servicos::projetos();
    Terminais& terminais = servicos::terminais();
    // The dock and the side panel the view sits in, and the file viewer's panel it opens.
    AreaTrabalho& area = servicos_ui::areaTrabalho();
    // The tabs of the file viewer a clicked path opens in.
    VisualizadoresDeArquivo& visualizadores = servicos_ui::visualizadoresDeArquivo();
    // The permission of the terminal's kind (local shell, SSH), which may block it.
    Permissoes& permissoes = servicos::permissoes();
};

class TerminalView : public QWidget {
    Q_OBJECT
public:
    // The conversation's terminal (none: the one used without a conversation).
    // A clicked "path:line" of the output opens that file of the conversation's project (the
    // current project without a conversation) at that line in the bench's file viewer; a
    // file that cannot be opened is told in a short top notice.
    TerminalView(std::optional<QString> conversaId, SessaoDaConta& sessao, QWidget* pai = nullptr,
                 ServicosDaVistaDoTerminal servicos = {});
    // Narrower than this, a notice's button goes under its text.
    static constexpr int kLarguraDaFaixaEmLinha = 420;
    ~TerminalView() override;

    std::shared_ptr<Terminal> terminal() const { return _terminal; }
    // The buttons that put the terminal in the bench's dock ("Terminal embaixo") or its side
    // panel ("Terminal ao lado"); shown by default only without a conversation id.
    void mostrarLugar(bool mostrar);
    QPushButton* botaoEmbaixo() const { return _embaixo; }
    QPushButton* botaoAoLado() const { return _aoLado; }
    QPushButton* botaoDestino() const { return _destino; }
    QPushButton* botaoLimpar() const { return _limpar; }
    QPushButton* botaoEncerrar() const { return _encerrar; }
    TelaDoTerminal* tela() const { return _tela; }
    // The notice shown, empty when none.
    QString aviso() const;
    // Re-reads the terminal's screen into the view.
    void relerTela();
    // Analyses the last 400 lines of the output and shows what they report.
    void relerSaida();
    const QList<ProblemaCodigo>& problemas() const { return _problemasAchados; }
    const std::optional<ResumoTestes>& resumo() const { return _resumo; }
    // How many times the output was analysed.
    int analises() const { return _analises; }
    BarraDaSaidaDoTerminal* barraDaSaida() const { return _barraDaSaida; }
    TamanhoEstavel* estabilizador() const { return _estavel; }
    // The list of the problems found, in a panel; a row opens its file at its line.
    QCoro::Task<> mostrarProblemas();

    // The screen has drawn its first frame (the terminal opens on the next turn of the loop).
    bool primeiroQuadro() const { return _primeiroQuadro; }

protected:
    void showEvent(QShowEvent* evento) override;
    void hideEvent(QHideEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

    // Opens the file at the line (see the constructor).
    QCoro::Task<> abrirNaLinha(QString caminho, int linha);

private:
    void _reconstruir();
    void _mudou();
    void _reconstruirLugar();
    std::optional<Projeto> _projetoDaConversa() const;

    std::shared_ptr<Terminal> _terminal;
    QString _conversaId;
    SessaoDaConta& _sessao;
    ServicosDaVistaDoTerminal _servicos;
    int _ouvinte = -1;
    int _ouvinteDaTela = -1;
    int _ouvinteDaArea = -1;
    QLabel* _icone = nullptr;
    QLabel* _titulo = nullptr;
    QLabel* _projeto = nullptr;
    QWidget* _lugar = nullptr;
    QPushButton* _embaixo = nullptr;
    QPushButton* _aoLado = nullptr;
    QPushButton* _destino = nullptr;
    QPushButton* _limpar = nullptr;
    QPushButton* _encerrar = nullptr;
    QWidget* _faixa = nullptr;
    QLabel* _textoDoAviso = nullptr;
    QPushButton* _acaoDoAviso = nullptr;
    QPushButton* _abrirPermissoes = nullptr;
    TelaDoTerminal* _tela = nullptr;
    TamanhoEstavel* _estavel = nullptr;
    BarraDaSaidaDoTerminal* _barraDaSaida = nullptr;
    QTimer* _releitura = nullptr;
    relogio::Temporizador* _analise = nullptr;
    QList<ProblemaCodigo> _problemasAchados;
    std::optional<ResumoTestes> _resumo;
    int _analises = 0;
    bool _primeiroQuadro = false;
    // The terminal's door was closed when the view was last built.
    bool _bloqueado = false;
};

} // namespace terminal_view
