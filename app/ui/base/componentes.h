#pragma once

#include <exception>

// Small building blocks every screen shares, styled by the theme.

#include "core/texto/texto_literal.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tema.h"

#include <QList>
#include <QString>
#include <functional>

class QDialog;
class QLabel;
class QPushButton;
class QFrame;
class QHBoxLayout;
class QToolButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace componentes {

// A label styled by `papel` ("tituloDePagina", "secundario", "legenda", …), showing `texto`
// as written (plain text: titles, names and errors from outside pass through here).
QLabel* rotulo(const QString& texto, const char* papel = nullptr, QWidget* pai = nullptr);
// A bare label that shows `texto` as written, never as markup.
QLabel* rotuloDeTexto(const QString& texto = {}, QWidget* pai = nullptr);

// The one way a label shows rich text (Qt loads the files an <img> names, so outside text
// must never get there): `html` is written by this program, every outside piece in it
// escaped (`QString::toHtmlEscaped`).
void textoRicoDoPrograma(QLabel* rotulo, const QString& html);
// A failure as the one sentence a screen shows: the service's own message, "O servidor
// respondeu algo que não consegui ler." for an answer that did not parse, the exception's
// text, else "Erro desconhecido".
QString fraseDaFalha(std::exception_ptr falha);
// Tooltips and button texts of outside text (core/texto/texto_literal).
using texto_literal::dicaLiteral;
using texto_literal::textoDeBotao;
// A plain-text label (never read as rich text: callers pass model and peer text too) in the
// theme's font for `papel`, coloured `cor`.
QLabel* textoSimples(const QString& texto, tema::Papel papel, const QColor& cor, bool negrito = false);
// The same label at `tamanho` logical pixels (at text scale 1) in `familia` (none: the
// theme's); size, weight and colour go in its style sheet, which the application's sheet
// would otherwise override.
QLabel* textoSimples(const QString& texto, double tamanho, const QColor& cor, bool negrito = false,
                     const QString& familia = {});
// That label's style sheet, for a label of another kind.
QString estiloDeTextoSimples(double tamanho, const QColor& cor, bool negrito = false,
                             const QString& familia = {});
// `cor` at the opacity `alfa` (0 to 1).
QColor comAlfa(QColor cor, double alfa);
// A fixed `lado`-square label showing the named interface icon in `cor`.
QLabel* iconeFixo(const QString& nome, const QColor& cor, int lado);
// A round dot of `cor`, `lado` across (a colour chip, a status light).
QWidget* ponto(const QColor& cor, int lado);
// A text button or, with `papel` "preenchido" or "perigo", a filled one.
QPushButton* botao(const QString& texto, const char* papel = nullptr, QWidget* pai = nullptr);
// An icon button of bars: the named interface icon in the theme's colour, with a tooltip;
// `avisos` repaints it when the theme changes.
QToolButton* botaoDeIcone(const QString& icone, const QString& dica, QWidget* pai = nullptr,
                          tema::Avisos& avisos = servicos_ui::avisos());
// A small ring turning in the theme's primary colour (or `cor`), `lado` points square, drawn with a
// stroke of `espessura`: something is under way.
QWidget* girador(int lado, double espessura, const QColor& cor = QColor());
// Takes a built piece off the screen at once (a search for its children no longer finds it)
// and frees it once the event that may be running inside it has returned. Nothing for none.
void tirarDaTela(QWidget* peca);
// A piece rebuilt between a press on one of its buttons and the release swallows the click.
// With a button of `peca` held down, answers true and has `refazer` run (in `contexto`) once
// that press ends, after its click; otherwise answers false and the caller rebuilds now.
bool adiarAteSoltar(QWidget* peca, QObject* contexto, std::function<void()> refazer);
// A 1-point divider.
QFrame* divisor(QWidget* pai = nullptr);
// A page (the theme's page background) with a column of content, centred up to `largura`.
QWidget* pagina(QVBoxLayout*& coluna, int largura = 620);
// Fills `dono` with such a page and answers its column.
QVBoxLayout* paginaEm(QWidget* dono, int largura = 620);
// Such a page inside a frameless scroll area that resizes it.
QScrollArea* paginaRolavel(QVBoxLayout*& coluna, int largura = 620);
// A section's head: its title over a wrapped explanation, and `acao` (a button, or none) at
// the top right.
QHBoxLayout* cabecaDeSecao(const QString& titulo, const QString& explicacao, QWidget* acao);
// A page's title bar: `inicio` (a back or close button, or none), the title, then the
// `fim` widgets in order. `rotuloDoTitulo`, when given, receives the title label.
QWidget* barraDePagina(QWidget* inicio, const QString& titulo, QList<QWidget*> fim = {},
                       QLabel** rotuloDoTitulo = nullptr);

// The buttons of a confirmation dialog.
struct BotoesDaConfirmacao {
    QPushButton* recusar = nullptr;
    QPushButton* aceitar = nullptr;
};
// Lays out `dialogo` as a small modal confirmation: a warning icon in `corDoIcone`, the
// centred title (also the window title), the text (object name "conteudo"), then the
// refusing button (rejects; the default, so a stray Enter never accepts) and the accepting
// one (accepts), styled by `papelDoAceitar`.
BotoesDaConfirmacao montarConfirmacao(QDialog* dialogo, const QString& titulo, const QString& texto,
                                      const QColor& corDoIcone, const QString& recusar,
                                      const QString& aceitar, const char* papelDoAceitar);

} // namespace componentes
