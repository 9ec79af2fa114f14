#pragma once

// The project panel's file editor: one file of the project open as text, coloured by the
// language its name gives, with search, going to a line and column, the question before
// unsaved changes are left, and saving through the project's guarded write (here, over SFTP
// or to a paired device) as the person's own act: the AI's files door does not decide it (a
// door set to refuse does, and the editor says so and offers to change it). A file that opened
// cut at 400 KB, with NUL bytes or with bytes that are not UTF-8 is shown but never written
// back: its text is not the file. The editor follows the file on disk (watched here, looked at
// every 3 s on a server or another device): a clean editor takes the new text, one with
// unsaved edits says the file changed; a save writes only over the bytes the editor read, and
// when another writer changed them shows both versions and lets the person keep theirs, take
// the other or cancel. Scroll positions are remembered per conversation, project and file
// while the program runs.

#include "core/app_state/servicos.h"
#include "core/documentos/previa.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/projetos/projeto.h"
#include "core/texto/diff_profissional.h"
#include "ui/base/servicos_da_interface.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class BarraEditorPrevia;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;
class QVBoxLayout;
namespace relogio {
class Temporizador;
}

namespace editor_de_arquivo {

// Narrower than this, the editor shows alone; wider, the explorer shows beside it.
inline constexpr int kLarguraLadoALado = 720;
// What the editor keeps for itself beside the explorer.
inline constexpr int kLarguraDoEditor = 320;
// The line that ends the text of a file read only up to 409,600 bytes.
inline constexpr char16_t kMarcaDeCorte[] = u"\n\n[... arquivo cortado em 400 KB ...]";

// Longer texts are shown without colours: the highlighter takes seconds over them, and it
// serves the answers' code blocks too.
inline constexpr qsizetype kMaiorTextoColorido = 65'536;
// The highlighter's language for a file name: by the text after its last dot, lower-cased.
QString linguagemDoArquivo(const QString& nome);
// The explorer's width beside the editor: the saved width held to 200 .. max(200, body − 320).
int larguraDoExplorador(double salva, int larguraDoCorpo);
// The offset of a line and column (both from 1, each held to the text: line 0 is line 1, a
// column past the line's end is its end).
qsizetype deslocamentoDaPosicao(const QString& texto, int linha, int coluna);
// The line (from 1) an offset lies on.
int linhaDoDeslocamento(const QString& texto, qsizetype deslocamento);
// A remembered position's key: conversation, "|", project identity, "|", file path.
QString chavePosicao(const QString& conversa, const QString& identidadeDoProjeto, const QString& caminho);
// The next hit index for a step of `direcao` among `total` hits (−1 becomes the last).
int proximoIndice(int indice, int direcao, int total);
// One row of the comparison with the saved text: the old and the new line numbers (4
// characters each, blank when missing), the mark ("+", "-" or " ") and the line's text.
QString linhaDaComparacao(const LinhaDoDiff& linha);
// The status line's position text for the cursor at `deslocamento` (held to the text):
// "Linha L, coluna C  ·  N linhas  ·  K caracteres  ·  UTF-8  ·  LF  ·  Espaços: 2  ·  " then
// "SSH" for a server's project, else "Local" (translated).
QString textoDaPosicao(const QString& texto, qsizetype deslocamento, bool ssh);
// The minimap's bars: every line when there are at most 90, else every ceil(lines / 90)th
// line from the first, at most 90; each as wide as the line without its trailing blanks ×
// 1.15, held to 5 .. 54 px.
QList<double> barrasDoMinimapa(const QString& texto);
inline constexpr int kLarguraDoMinimapa = 66;
// The code's line height, as a multiple of its font's size.
inline constexpr double kAlturaDaLinha = 1.55;
// A file of a server or another device is looked at this often while its editor shows.
inline constexpr qint64 kConferenciaRemotaMs = 3'000;
// The bytes the editor's text is when written: its UTF-8 form, after the byte-order mark the
// file opened with.
QByteArray bytesDoTexto(const QString& texto, bool marcaDeOrdem);
// Why a file's text, as read, is never written back (translated); empty when it may be.
QString motivoSemGravar(const arquivos_do_projeto::TextoLido& lido);
// A file with a line longer than this (a minified script, a data file) opens for reading only,
// its long lines shown broken into wrapped pieces, as editors do: laying out one such line holds
// the window for a quarter of a second at every step, key or cursor blink.
inline constexpr qsizetype kMaiorLinhaEditavel = 10'000;
inline constexpr qsizetype kPedacoDaLinhaLonga = 1'000;
bool temLinhaLonga(const QString& texto);
// `texto` with each line longer than kPedacoDaLinhaLonga broken after every kPedacoDaLinhaLonga
// characters (never inside a pair of surrogates), and for each line of the result the file's
// line it begins (from 1), 0 for a piece that goes on the one before.
struct TextoEmPedacos {
    QString texto;
    QList<int> linhas;
};
TextoEmPedacos emPedacos(const QString& texto);

} // namespace editor_de_arquivo

// The editor's text colouring: the whole text's spans for the file's language, asked again
// only when the text or the brightness changed (a cursor move asks nothing).
class ControladorDeCodigo : public QObject {
    Q_OBJECT
public:
    // A change of theme told by `avisos` colours the text again.
    ControladorDeCodigo(QPlainTextEdit* campo, QString nomeDoArquivo, tema::Avisos& avisos = servicos_ui::avisos());
    // How many times the spans were asked for.
    int calculos() const { return _calculos; }
    const QString& linguagem() const { return _linguagem; }
    // Asks for the spans now when the text or brightness changed.
    void colorir();

Q_SIGNALS:
    void colorido();

private:
    QPlainTextEdit* _campo;
    QString _linguagem;
    QString _ultimoTexto;
    std::optional<bool> _ultimoEscuro;
    int _calculos = 0;
    QTimer* _atraso = nullptr;
};

class EditorDeArquivo : public QWidget {
    Q_OBJECT
public:
    // `navegarParaPasta` is what a folder segment of the path bar does. The files door of
    // `permissoes` set to refuse keeps the file read-only; `avisos` tells of a theme change.
    EditorDeArquivo(Projeto projeto, QString conversaId, std::function<void(QString)> navegarParaPasta,
                    QWidget* pai = nullptr, Permissoes& permissoes = servicos::permissoes(),
                    tema::Avisos& avisos = servicos_ui::avisos());
    ~EditorDeArquivo() override;

    // Opens a file of the project (a local file with its links resolved inside the project
    // and the fence); asks first when the open one has unsaved changes. A failure is a top
    // notice and the open file stays. True when the file opened.
    QCoro::Task<bool> abrir(QString caminho);
    // True when the open file may be left: no unsaved changes, or the person chose "Descartar".
    QCoro::Task<bool> podeFechar();
    // Closes after asking.
    QCoro::Task<> fechar();
    // Forgets the open file (its scroll positions are remembered).
    void limpar();
    QCoro::Task<> salvar();
    void alternarBusca();
    void buscar(int direcao = 1);
    void irParaPosicao(int linha, int coluna);
    // To a symbol the project index reported on `linha` (from 1): its name at or after that
    // line's start (the index reports the first of the empty lines before a declaration), else
    // the line itself.
    void irParaSimbolo(int linha, const QString& nome);
    // Shows the unsaved changes against the text last loaded or saved; completes when closed.
    QCoro::Task<> compararAlteracoes();

    bool aberto() const { return !_caminho.isEmpty(); }
    const QString& caminho() const { return _caminho; }
    bool alterado() const;
    // How the file on disk stands against the text the editor read or last saved.
    enum class NoDisco { igual, mudou, removido };
    NoDisco noDisco() const { return _noDisco; }
    // Reads the file on disk again and acts on a change (a clean editor takes the new text).
    QCoro::Task<> conferirDisco();
    // Shows the file on disk beside the unsaved text and lets the person keep theirs ("Manter
    // o meu", written over what is on disk now), take the disk's ("Usar o do disco") or cancel.
    QCoro::Task<> resolverConflito();
    // Why the code cannot be edited now; empty when it can.
    QString motivoSomenteLeitura() const;
    bool salvando() const { return _salvando; }
    // Why this file is never written back; empty when it may be.
    const QString& motivoSemGravar() const { return _motivoSemGravar; }
    QString erroAoSalvar() const;
    int indiceDaBusca() const { return _indice; }
    QPlainTextEdit* codigo() const { return _codigo; }
    QLineEdit* campoDeBusca() const { return _busca; }
    QLabel* contador() const { return _contador; }
    ControladorDeCodigo* controlador() const { return _controlador.get(); }
    // The conversation whose remembered positions this editor uses.
    void definirConversa(const QString& conversaId) { _conversa = conversaId; }
    // Takes back the file this conversation and project had open when its last editor went
    // away (the side panel is built again when it shows another kind or the theme changes),
    // with its unsaved text; true when there was one.
    bool retomar();
    // Test-only: forgets every remembered position.
    static void esquecerPosicoesParaTeste();
    // What the path bar's "Abrir em" does (given the button as the menu's anchor); none hides it.
    void definirAbrirEmIde(std::function<void(QWidget*)> abrir);
    // The minimap over the code's right side (off for every new editor).
    void alternarMinimapa();
    bool minimapaVisivel() const;
    // The status line's problems chip: what it starts (none hides it), then the count of the
    // last list and whether an analysis runs (the chip waits meanwhile).
    void definirAnalisarProblemas(std::function<void()> analisar);
    // What the compact bar's "Testar arquivo" does for a page (the destination and the button).
    void definirTestar(std::function<void(DestinoPrevia, QWidget*)> testar);
    void mostrarProblemas(qsizetype total, bool analisando);

Q_SIGNALS:
    void abriu(QString caminho);
    void fechou();
    void salvou(QString caminho);
    void mudou();

private:
    void _montarArquivo();
    void _atualizar();
    void _guardarPosicao();
    void _restaurarPosicao(const QString& caminho);
    QString _chave(const QString& caminho) const;
    QString _chaveDoRascunho() const;
    bool _podeEditar() const;
    // Puts `texto` in the code keeping the cursor's place and the scroll (another writer's text
    // taken in, not a file opened).
    void _trocarTexto(const QString& texto);
    // Starts following the open file on disk (stops following the one before).
    void _vigiar();
    void _mostrarNoDisco();
    // Writes the text over the file as `esperado` says it is on disk (none: it is not there;
    // with `semConferir` the person chose to write whatever is there).
    QCoro::Task<> _gravar(std::optional<QByteArray> esperado, bool semConferir = false);
    // Takes the file as it is on disk now in place of the text (the person chose it).
    QCoro::Task<> _tomarDoDisco();
    // Makes `lido` the text the editor compares with and shows (its long lines broken for
    // reading); the text to put in the code.
    QString _tomarTexto(const arquivos_do_projeto::TextoLido& lido);
    // The file opened with lines too long to edit: shown broken, read-only; the file's line each
    // shown line begins (0: the piece goes on the one before).
    bool _linhasQuebradas = false;
    QList<int> _linhasDosPedacos;
    // Marks the shown lines with the file's lines and sets the wrapping of the mode.
    void _marcarPedacos();
    QString _caminhoReal;
    bool _marcaDeOrdem = false;
    // The bytes on disk the text was read from or last written as.
    QByteArray _bytesDeBase;
    NoDisco _noDisco = NoDisco::igual;
    // The disk's text and bytes when they changed (for the comparison and "Usar o do disco").
    QString _textoNoDisco;
    std::optional<QByteArray> _bytesNoDisco;
    bool _conferindo = false;
    bool _conferirDeNovo = false;
    QFileSystemWatcher* _vigia = nullptr;
    QTimer* _atrasoDaVigia = nullptr;
    relogio::Temporizador* _conferenciaRemota = nullptr;
    QWidget* _faixaDoDisco = nullptr;
    QLabel* _textoDaFaixa = nullptr;
    QWidget* _travado = nullptr;
    QLabel* _motivoDaTrava = nullptr;
    // The question this editor has open, closed when the editor goes.
    QPointer<QWidget> _pergunta;
    Projeto _projeto;
    QString _conversa;
    std::function<void(QString)> _navegar;
    QString _caminho;
    QString _linhaDeBase;
    QString _motivoSemGravar;
    bool _salvando = false;
    int _indice = 0;
    std::unique_ptr<ControladorDeCodigo> _controlador;
    Permissoes& _permissoes;
    tema::Avisos& _avisos;
    std::shared_ptr<bool> _vivo = std::make_shared<bool>(true);
    QVBoxLayout* _lugarDoCaminho = nullptr;
    QWidget* _caminhoVisivel = nullptr;
    QToolButton* _salvar = nullptr;
    QToolButton* _comparar = nullptr;
    QWidget* _barraDeBusca = nullptr;
    QLineEdit* _busca = nullptr;
    QLabel* _contador = nullptr;
    QToolButton* _botaoBuscar = nullptr;
    QToolButton* _anterior = nullptr;
    QToolButton* _proxima = nullptr;
    QLabel* _aviso = nullptr;
    QLabel* _erro = nullptr;
    QLabel* _status = nullptr;
    QLabel* _iconeDoModo = nullptr;
    QLabel* _posicao = nullptr;
    QLabel* _naoSalvo = nullptr;
    QToolButton* _abrirEm = nullptr;
    QToolButton* _problemas = nullptr;
    BarraEditorPrevia* _barraCompacta = nullptr;
    std::function<void(DestinoPrevia, QWidget*)> _testar;
    std::function<void()> _analisarProblemas;
    QToolButton* _botaoDoMinimapa = nullptr;
    QWidget* _minimapa = nullptr;
    std::function<void(QWidget*)> _abrirEmIde;
    void _posicionarMinimapa();
    void _posicionarContador();
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    QPlainTextEdit* _codigo = nullptr;
};
