#pragma once

// The look of a website chat's window on the owner's site: launcher, window, theme, font,
// margins, corners and colours, with the defaults a chat starts with; and the routines the
// editor's live preview draws it with (colours, readable text, the window's own texts in the
// visitor's language, the pre-chat form's height and the places of window and launcher).

#include "core/base/json.h"

#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

namespace aparencia_chat_site {

// The ten defaults in their order with every key of `guardada` written over them (its other
// keys kept); `guardada` itself is not changed.
Json aparenciaPadraoDoSite(const std::optional<Json>& guardada);

// "#RRGGBB" exactly (no spaces, no short or alpha forms) as an opaque colour; `padrao` else.
QColor corDoChatSite(const QString& texto, const QColor& padrao = QColor(0x4F, 0x46, 0xE5));
// Whether `texto` is such a colour.
bool corValidaDoSite(const QString& texto);

// The text colour to draw over `fundo`: `desejada` when its contrast reaches 4.5, else the
// first of #111827, white and black that does; black when none does.
QColor textoComContrasteDoSite(const QColor& fundo, const QColor& desejada);
// The contrast ratio of two colours (1 to 21).
double contrasteDoSite(const QColor& a, const QColor& b);

// The window's built-in text `chave` in the visitor's language `codigo` (an unknown language
// reads Portuguese; an unknown key comes back as it is). Not the app's own translator: these
// follow the visitor, not the person using the app.
QString textoDaJanelaDoSite(const QString& chave, const QString& codigo);

// The extra height the pre-chat form takes in the preview's window (0 when off or absent).
int alturaDoFormularioDaPrevia(const std::optional<Json>& prechat);

// The label of a standard pre-chat field ("nome", "email", "telefone"): the form's own label
// when it has a non-blank one, else the window text `tx` gives for that field.
QString rotuloDoCampoDoSite(const Json& prechat, const QString& campo,
                            const std::function<QString(const QString&)>& tx);

// Where the preview places the window and the launcher inside its box.
struct GeometriaDaPrevia {
    QRect janela;
    int cantosDaJanela = 0;
    QRect lancador;
    int cantosDoLancador = 0;
    // The page mock-up's side margins (a side panel pushes the page aside).
    int margemEsquerda = 12;
    int margemDireita = 12;
};

struct EntradaDaGeometria {
    Json aparencia;
    QString posicao;
    bool celular = false;
    // Inside the box's outline.
    QSize interno;
    // alturaDoFormularioDaPrevia, clamped to 0..400 by the caller or here.
    int alturaDoFormulario = 0;
    // The pill launcher's content (icon, gap and text) width.
    int larguraDoConteudoDaPilula = 0;
    // Whether the window is open (a side panel pushes the page only then).
    bool aberta = false;
};
GeometriaDaPrevia geometriaDaPrevia(const EntradaDaGeometria& e);

} // namespace aparencia_chat_site
