#pragma once

// The review dialog of what an answer changed: the files its checkpoint protects, one
// file's hunks at a time with accept and undo for the file or a single hunk, accept
// everything, refuse everything (after a question), the answer's tool activity and a
// final summary. It knows nothing of where the checkpoint lives: the caller hands it the
// files and the operations, which report a failure by throwing. One action runs at a time;
// a request while one runs is dropped.

#include "core/checkpoints/revisao_do_checkpoint.h"
#include "core/registros/execucao_tarefa.h"
#include "core/registros/models.h"

#include <QCoro/QCoroTask>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QListWidget;
class QScrollArea;
class QPushButton;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

struct OperacoesDaRevisao {
    std::function<QCoro::Task<ArquivoParaRevisao>(QString)> carregarArquivo;
    std::function<QCoro::Task<>(QString)> aceitarArquivo;
    std::function<QCoro::Task<>(QString)> desfazerArquivo;
    std::function<QCoro::Task<>(QString, int)> desfazerHunk;
    // Optional: without them the matching buttons are not shown.
    std::function<QCoro::Task<>(QString, int)> aceitarHunk;
    std::function<QCoro::Task<>()> aceitarTodos;
    std::function<QCoro::Task<>()> desfazerTurno;
    std::function<QCoro::Task<std::optional<QString>>()> contextoGit;
    std::function<QCoro::Task<std::optional<QString>>()> pastaGit;
};

namespace revisao_codigo {

// Diff lines one page of a hunk shows, and the most pages a hunk is cut into.
inline constexpr int kLinhasPorPagina = 120;
inline constexpr int kMaximoDePaginas = 9999;
// Limits of the evidence text a review hands to the pull request.
inline constexpr int kArquivosNasEvidencias = 40;
inline constexpr int kVerificacoesNasEvidencias = 12;
inline constexpr int kPendenciasNasEvidencias = 8;
inline constexpr qsizetype kTamanhoDasEvidencias = 9500;

// The last non-empty piece of a path split on "/" and "\", or the path itself.
QString _base(const QString& caminho);
// The path without its base name (the folder with its trailing separator), or the path.
QString _pasta(const QString& caminho);
// "novo", "removido" or "editado": the icon a file's row shows.
QString tipoDoArquivoParaTeste(const ArquivoDoCheckpoint& arquivo);
// The dialog's width in a window `larguraDaJanela` wide: all of it below 720, else 90 %
// kept within [720, 1320].
int larguraDoDialogo(int larguraDaJanela);
// "512 B", "1.5 KB", "2.0 MB" (a point as the decimal separator, whatever the language).
QString bytesParaTeste(qint64 bytes);
// The pages of a hunk of `linhas` lines: at least 1, at most kMaximoDePaginas.
int paginasDoTrecho(qsizetype linhas);
// One diff line as the review shows it: old and new numbers right-aligned in 4 columns, the
// marker (" ", "+", "-", "↔-", "↔+") and the text.
QString textoDaLinha(const LinhaDoDiff& linha);
// The file's review state is "aceita" or this hunk's key is among its accepted hunks.
bool trechoAceito(const ArquivoDoCheckpoint& arquivo, const HunkDoDiff& hunk);
// A text of the turn made safe for a comment that leaves the computer: line breaks become
// one space, secrets and personal data are redacted, and Markdown punctuation is escaped so
// that no link, mention, image or HTML can be written through it.
QString _textoSeguro(const QString& texto);
// The Markdown account of the turn's evidence that the guided git flow may post on the pull
// request: state, counts, up to 40 changed files, 12 verifications and 8 pending items,
// at most 9500 UTF-16 units (then "\n…").
QString evidenciasMarkdownParaTeste(const QList<AcaoDaIa>& acoes, const QList<ArquivoDoCheckpoint>& arquivos,
                                    const std::optional<ExecucaoDaTarefa>& execucao);

// The yes/no question of a file or hunk restore ("Cancelar" / "Confirmar"; closing it is
// no); replaceable so tests answer it.
std::function<QCoro::Task<bool>(QWidget* contexto, QString titulo, QString texto)>& perguntar();
// Where a changed page is tried out: inside the program (anchor, file, title) and in the
// browser (anchor, file). Replaceable: tests see what would open.
std::function<QCoro::Task<>(QWidget*, QString, QString)>& testarNoLumora();
std::function<QCoro::Task<>(QWidget*, QString)>& testarNoNavegador();

} // namespace revisao_codigo

// The badge of a file's review state in the dialog's list: nothing while pending, a check
// for an accepted file, an undo mark for a refused or partly reviewed one (with its tooltip).
class EstadoDaRevisao : public QLabel {
    Q_OBJECT
public:
    explicit EstadoDaRevisao(const QString& estado, QWidget* pai = nullptr);
};

// The lines of one page of a hunk, painted as monospace rows (no text layout per line), at
// least 780 and at most 1600 wide.
class LinhasDoTrecho : public QWidget {
    Q_OBJECT
public:
    explicit LinhasDoTrecho(QWidget* pai = nullptr);
    void definir(QList<LinhaDoDiff> linhas);
    // At least as wide as the area showing it (within 780..1600), so the line colours reach its edge.
    void ocupar(int largura);
    // The rows as shown, for reading and copying.
    QStringList textos() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    int _alturaDaLinha() const;
    QList<LinhaDoDiff> _linhas;
    QStringList _textos;
    QFont _fonte;
    int _larguraDoTexto = 0;
    int _larguraDaArea = 0;
    int _largura = 780;
    void _medir();
};

// One hunk: its header as the title of a tile that opens and closes (open at first), the
// accepted mark or "Aceitar trecho", "Rejeitar trecho", and its lines 120 per page.
class CartaoDoTrecho : public QFrame {
    Q_OBJECT
public:
    CartaoDoTrecho(HunkDoDiff hunk, bool desativado, bool aceito, std::function<void()> aceitar,
                   std::function<void()> rejeitar, QWidget* pai = nullptr);
    int pagina() const { return _pagina; }
    int paginas() const { return _paginas; }
    void irPara(int pagina);
    bool aberto() const { return _aberto; }
    void abrir(bool aberto);
    LinhasDoTrecho* linhas() const { return _linhas; }
    QWidget* linhaDasPaginas() const { return _linhaDasPaginas; }

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    void _desenharPagina();

    HunkDoDiff _hunk;
    int _pagina = 0;
    int _paginas = 1;
    bool _aberto = true;
    QToolButton* _abrir = nullptr;
    QWidget* _corpo = nullptr;
    QScrollArea* _rolagem = nullptr;
    LinhasDoTrecho* _linhas = nullptr;
    QWidget* _linhaDasPaginas = nullptr;
    QLabel* _rotuloDaPagina = nullptr;
    QToolButton* _anterior = nullptr;
    QToolButton* _proxima = nullptr;
};

// One file under review: the header (path, counters, conflict, test and file buttons), then
// its hunks, the binary view, a sentence when there is nothing to review, or the load error.
// The view loads once; the dialog makes a new one after every finished action.
class ArquivoEmRevisao : public QWidget {
    Q_OBJECT
public:
    // `individual` runs one action under the dialog's busy flag and passes its failure on.
    using Individual = std::function<QCoro::Task<>(std::function<QCoro::Task<>()>)>;
    ArquivoEmRevisao(ArquivoDoCheckpoint arquivo, const OperacoesDaRevisao& operacoes, Individual individual,
                     bool ocupado, QWidget* pai = nullptr);
    // Loads the file (once) and draws it.
    QCoro::Task<> carregar();
    std::optional<ArquivoParaRevisao> revisao() const { return _revisao; }
    bool ocupado() const { return _ocupado; }
    // Hunk cards built so far (they are built as the view scrolls toward them).
    int trechosMostrados() const { return _trechosMostrados; }
    static constexpr int kTrechosPorVez = 20;
    // The name of the control the keyboard was on when an action started (null when none).
    const QString& focoDaAcao() const { return _focoDaAcao; }

    // Runs one action with the busy flag set; a failure becomes a notice. Nothing while one runs.
    QCoro::Task<> executarParaTeste(std::function<QCoro::Task<>()> acao);
    QCoro::Task<> rejeitarArquivoParaTeste();
    // Opens the file where it is, in the program or in the browser; a missing file does nothing.
    QCoro::Task<> testarParaTeste(bool noLumora, QPointer<QWidget> ancora);

Q_SIGNALS:
    // The file's checkpoint entry as the load found it.
    void carregado(const ArquivoDoCheckpoint& arquivo);

private:
    void _desenhar();
    QWidget* _cabecalho(const ArquivoParaRevisao& r);
    QWidget* _corpo(const ArquivoParaRevisao& r);
    // Builds the next cards of the file's hunks.
    void _mostrarMaisTrechos();
    void _talvezMaisTrechos();
    // Enables the buttons for the busy flags and the file's state, without building again.
    void _ajustarBotoes();

    ArquivoDoCheckpoint _arquivo;
    OperacoesDaRevisao _operacoes;
    Individual _individual;
    bool _ocupadoDoDialogo;
    bool _ocupado = false;
    bool _carregando = true;
    std::optional<ArquivoParaRevisao> _revisao;
    QString _erroDeCarga;
    QVBoxLayout* _coluna = nullptr;
    QScrollArea* _rolagem = nullptr;
    QVBoxLayout* _colunaDosTrechos = nullptr;
    int _trechosMostrados = 0;
    QString _focoDaAcao;

    QCoro::Task<> _rejeitarTrecho(int hunkId);
};

class DialogoDeRevisao : public QWidget {
    Q_OBJECT
public:
    DialogoDeRevisao(QList<ArquivoDoCheckpoint> arquivos, QList<AcaoDaIa> acoes,
                     std::optional<ExecucaoDaTarefa> execucao, OperacoesDaRevisao operacoes,
                     std::function<void()> fechar, QWidget* pai = nullptr);

    // The files the filter lets through, in their order.
    QList<ArquivoDoCheckpoint> filtradosParaTeste() const;
    void definirFiltro(const QString& filtro);
    void selecionar(const QString& caminho);
    QString selecionado() const { return _selecionado; }
    bool ocupado() const { return _ocupado; }
    int rodada() const { return _rodada; }
    ArquivoEmRevisao* arquivoEmRevisao() const { return _vista; }

    // A whole-set action: a failure becomes a notice and the dialog stays open.
    QCoro::Task<> agirParaTeste(std::function<QCoro::Task<>()> acao);
    // A per-file or per-hunk action under the busy flag: afterwards the file is loaded again
    // in a new view; a failure is passed on to the view that asked.
    QCoro::Task<> _individual(std::function<QCoro::Task<>()> acao);

    // The refusal question; replaceable so tests answer it.
    static std::function<QCoro::Task<bool>(QWidget*)>& perguntarRecusa();

protected:
    void resizeEvent(QResizeEvent* evento) override;
    // Escape closes the dialog, only while no action runs.
    void keyPressEvent(QKeyEvent* evento) override;

private:
    void _montar();
    void _montarArquivos();
    void _atualizarLista();
    void _novaVista();
    QWidget* _atividade();
    QWidget* _resumo();
    // A view loaded its file: the list's badge and the summary take its state.
    void _arquivoCarregado(const ArquivoDoCheckpoint& arquivo);
    void _refazerResumo();
    void _definirOcupado(bool ocupado);

    QList<ArquivoDoCheckpoint> _arquivos;
    QList<AcaoDaIa> _acoes;
    std::optional<ExecucaoDaTarefa> _execucao;
    OperacoesDaRevisao _operacoes;
    std::function<void()> _fechar;

    QString _selecionado;
    QString _filtro;
    int _rodada = 0;
    bool _ocupado = false;
    bool _estreito = false;

    QToolButton* _fecharBotao = nullptr;
    QPushButton* _aceitarTudo = nullptr;
    QPushButton* _recusarTudo = nullptr;
    QLabel* _progresso = nullptr;
    QTabWidget* _abas = nullptr;
    QWidget* _paginaDeArquivos = nullptr;
    QLineEdit* _campoDoFiltro = nullptr;
    QListWidget* _lista = nullptr;
    QComboBox* _escolha = nullptr;
    QWidget* _lugarDaVista = nullptr;
    QPointer<ArquivoEmRevisao> _vista;
    // The summary's counts, sections and git state, rebuilt when a file's state changes.
    QWidget* _partesDoResumo = nullptr;

    // Asks "Recusar todas as alterações?" and, on yes, undoes the whole turn.
    QCoro::Task<> _rejeitarTudo();
};

namespace revisao_codigo {

// Shows the dialog over the window of `contexto` (a tap outside does not close it) and
// completes when it closes. `arquivos` must not be empty.
QCoro::Task<> mostrarRevisaoDeCodigo(QWidget* contexto, QList<ArquivoDoCheckpoint> arquivos,
                                     QList<AcaoDaIa> acoes, std::optional<ExecucaoDaTarefa> execucao,
                                     OperacoesDaRevisao operacoes);

} // namespace revisao_codigo
