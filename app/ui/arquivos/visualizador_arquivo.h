#pragma once

// The file viewer panel of a conversation: its row of tabs (`VisualizadoresDeArquivo`) and
// the active file, loaded when it becomes active: text and code with line numbers, opened
// at the requested line; documents (PDF, Word, Excel, PowerPoint) as their text; pictures
// fitted to the panel, never enlarged. Files come from the project panel, the terminal,
// the message view and the media library. A local file is read once it is known to be a
// regular file, at most Documentos::tetoDeTamanho bytes, and documents are parsed off the
// interface thread; other sources arrive through visualizador_de_imagens::arquivoDaFonte and its caps.

#include "ui/arquivos/visualizadores_de_arquivo.h"

#include <QCoro/QCoroTask>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QTableWidget;

namespace visualizador_arquivo {

// Lines of text the code view renders at first, and the step it grows by.
inline constexpr int kLinhasPorPasso = 3000;
// The height of one code line in logical pixels.
inline constexpr double kAlturaDaLinha = 18.75;

// The number of lines to render so that `linha` (1-based; 0 for none) is among them.
int linhasParaALinha(int renderizadas, int linha);
// The 0-based line shown at the top for a requested line: two lines above it stay visible.
int linhaNoTopo(int linha);
// The scroll offset, in logical pixels, for a requested line, held to [0, maximo].
double deslocamentoDaLinha(int linha, double maximo);
// A failure's text without the first "FormatException: ", then "FileSystemException: ".
QString textoDaFalha(QString texto);
// The spreadsheet view shows these extensions as a table.
bool ehPlanilha(const QString& extensao);
// The rows of a table text: blank lines and the readers' "## " sheet headings left out; cells
// split at a "|" with the blanks around it or at a tab, and for a comma-separated file at
// its commas, a quoted cell keeping its commas, quotes and line breaks. Every row has as
// many cells as the widest one.
QList<QStringList> linhasDaPlanilha(const QString& texto, bool separadoPorVirgulas);
// The bar under a code view that shows fewer lines than the text has.
QString avisoDeCorte(int desenhadas, int total);
// The line over a code view: "PY · 120 linhas · UTF-8", then " · Linha 42" when opened at a
// line (no extension, no first part).
QString resumoDoCodigo(const QString& extensao, int total, int linha);

// What a load found: the local file (none for inline content) and the text to show (none
// for a picture).
struct Carregado {
    std::optional<QString> arquivo;
    std::optional<QString> texto;
};
// Loads the file of a descriptor; throws std::runtime_error with the reason.
QCoro::Task<Carregado> carregar(ArquivoVisualizavel arquivo);

} // namespace visualizador_arquivo

// A read-only text with its line numbers, that renders kLinhasPorPasso lines at a time and
// grows as far as a requested line needs (or as the person scrolls to its end).
class CodigoVisual : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CodigoVisual(QWidget* pai = nullptr);
    // Shows `texto` and scrolls to `linha` (1-based; 0 for the top).
    void mostrar(const QString& texto, int linha);
    int linhasRenderizadas() const { return _renderizadas; }
    // Renders kLinhasPorPasso more lines.
    void mostrarMais();
    int linhasDoTexto() const { return int(_linhas.size()); }
    // The 0-based index of the first line in view.
    int primeiraLinhaVisivel() const;
    QWidget* margem() const { return _margem; }
    int larguraDaMargem() const;
    void pintarMargem(QPaintEvent* evento);

Q_SIGNALS:
    void renderizou();

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    void _renderizar(int linhas);
    void _irParaLinha();
    QStringList _linhas;
    int _renderizadas = 0;
    int _linha = 0;
    bool _movendo = false;
    QWidget* _margem = nullptr;
};

class VisualizadorArquivo : public QWidget {
    Q_OBJECT
public:
    enum class Estado { carregando, pronto, erro };
    // The tabs of the key `chave` (a conversation id; "_avulsa" without one) in `abas`.
    explicit VisualizadorArquivo(QString chave, QWidget* pai = nullptr,
                                 VisualizadoresDeArquivo& abas = servicos_ui::visualizadoresDeArquivo());

    Estado estado() const { return _estado; }
    QString erro() const;
    QTabBar* abas() const { return _abas; }
    CodigoVisual* codigo() const { return _codigo; }
    // The table of a spreadsheet or delimited text.
    QTableWidget* planilha() const { return _planilha; }
    // The bar that says how many lines are shown ("visualizador-mais-linhas").
    QWidget* barraDeCorte() const { return _barraDeCorte; }
    // The header: the file's name, its trail or kind, and its copy, download and export
    // buttons ("visualizador-copiar", "visualizador-baixar", "visualizador-exportar").
    QWidget* cabecalho() const { return _cabecalho; }
    // Puts the loaded text (else the file's source) on the clipboard.
    void copiar();
    // The file to save or export: the file read, else its source, else the text shown kept
    // as a private copy.
    QString fonteParaSaida();
    QLabel* imagem() const { return _imagem; }
    // The file now shown (none while loading inline content, or with nothing open).
    std::optional<QString> arquivo() const { return _arquivo; }
    int cargas() const { return _cargas; }

Q_SIGNALS:
    // A load ended (shown or failed).
    void carregou();

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    void _aoMudarAbas();
    QCoro::Task<> _carregar();
    void _mostrarImagem();
    QString _chave;
    VisualizadoresDeArquivo& _visualizadores;
    std::optional<ArquivoVisualizavel> _atual;
    Estado _estado = Estado::carregando;
    std::optional<QString> _arquivo;
    int _cargas = 0;
    bool _ajustandoAbas = false;
    QTabBar* _abas = nullptr;
    QStackedWidget* _corpo = nullptr;
    QLabel* _aviso = nullptr;
    CodigoVisual* _codigo = nullptr;
    QWidget* _areaDoCodigo = nullptr;
    QWidget* _barraDeCorte = nullptr;
    QLabel* _textoDoCorte = nullptr;
    QLabel* _resumoDoCodigo = nullptr;
    QWidget* _areaDaPlanilha = nullptr;
    QTableWidget* _planilha = nullptr;
    QLabel* _planilhaVazia = nullptr;
    void _mostrarPlanilha(const QString& texto, bool separadoPorVirgulas);
    void _montarCabecalho();
    void _habilitarAcoes();
    QWidget* _cabecalho = nullptr;
    QList<QWidget*> _acoes;
    std::optional<QString> _texto;
    void _atualizarCorte();
    QScrollArea* _rolagemDaImagem = nullptr;
    QLabel* _imagem = nullptr;
    QPixmap _figura;
};
