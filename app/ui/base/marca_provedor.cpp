/*
 * Picks which maker's mark stands for an answer and paints it as a small badge. Words found in the
 * profile and the model's name select a `MarcaProvedor`; that one value then gives the name, the
 * vector art and the colour. The widget settles its mark once, when built, and works out the
 * colour at every paint, so a theme change needs no more than a repaint. Adding a mark means
 * extending the name table, the art and the colour choice together.
 */
#include "ui/base/marca_provedor.h"

#include "ui/base/tema.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <array>

namespace {

// One search rule: the first word found anywhere in the text decides, so a table's order is its
// priority. Words must be lower case, because the texts are lowered before the search.
struct Regra {
    const char16_t* palavra;
    MarcaProvedor marca;
};

// Words of the profile that decide on their own, in the order they are tried.
constexpr Regra kDoPerfil[] = {
    {u"copilot", MarcaProvedor::copilot},     {u"codex", MarcaProvedor::openai},
    {u"openai", MarcaProvedor::openai},       {u"claude", MarcaProvedor::anthropic},
    {u"anthropic", MarcaProvedor::anthropic}, {u"gemini", MarcaProvedor::gemini},
    {u"google", MarcaProvedor::gemini},
};

// Words of the model (with the profile after it), in the order they are tried.
constexpr Regra kDoModelo[] = {
    {u"claude", MarcaProvedor::anthropic},
    {u"anthropic", MarcaProvedor::anthropic},
    {u"gemini", MarcaProvedor::gemini},
    {u"copilot", MarcaProvedor::copilot},
    {u"gpt-", MarcaProvedor::openai},
    {u"openai", MarcaProvedor::openai},
    {u"codex", MarcaProvedor::openai},
    {u"deepseek", MarcaProvedor::deepseek},
    {u"openrouter", MarcaProvedor::openrouter},
    {u"mistral", MarcaProvedor::mistral},
    {u"mixtral", MarcaProvedor::mistral},
    {u"ollama", MarcaProvedor::ollama},
    {u"qwen", MarcaProvedor::qwen},
    {u"llama", MarcaProvedor::meta},
    {u"meta", MarcaProvedor::meta},
};

// Indexed by the numeric value of `MarcaProvedor`, so the order here must be the order of the
// enum; a swapped pair would give two marks each other's names.
constexpr std::array<const char16_t*, 12> kNomes{u"lumora",  u"openai",   u"anthropic",  u"gemini",
                                                 u"copilot", u"meta",     u"qwen",       u"ollama",
                                                 u"mistral", u"deepseek", u"openrouter", u"generico"};

// Each maker's mark on a 24 × 24 grid; "COR" becomes the brand's colour. Plain shapes
// of our own that tell the makers apart at badge size.
const char* arteDa(MarcaProvedor marca) {
    // There is no default case, which lets the compiler warn when a new mark has no art.
    switch (marca) {
    case MarcaProvedor::lumora:
        return R"svg(<path d="M12 2.5l2.3 6.9 6.9 2.6-6.9 2.6L12 21.5l-2.3-6.9L2.8 12l6.9-2.6z" fill="COR"/>)svg";
    case MarcaProvedor::openai:
        return R"svg(<g fill="none" stroke="COR" stroke-width="2.1"><ellipse cx="12" cy="12" rx="9" ry="4.2"/><ellipse cx="12" cy="12" rx="9" ry="4.2" transform="rotate(60 12 12)"/><ellipse cx="12" cy="12" rx="9" ry="4.2" transform="rotate(120 12 12)"/></g>)svg";
    case MarcaProvedor::anthropic:
        return R"svg(<g stroke="COR" stroke-width="2.6" stroke-linecap="round"><path d="M12 2.5v19M2.5 12h19M5.3 5.3l13.4 13.4M18.7 5.3L5.3 18.7"/></g>)svg";
    case MarcaProvedor::gemini:
        return R"svg(<path d="M12 1.5C12.8 7.4 16.6 11.2 22.5 12 16.6 12.8 12.8 16.6 12 22.5 11.2 16.6 7.4 12.8 1.5 12 7.4 11.2 11.2 7.4 12 1.5z" fill="COR"/>)svg";
    case MarcaProvedor::copilot:
        return R"svg(<rect x="3" y="6" width="18" height="13" rx="5" fill="none" stroke="COR" stroke-width="2"/><circle cx="8.5" cy="12" r="2.3" fill="COR"/><circle cx="15.5" cy="12" r="2.3" fill="COR"/><path d="M9 3.5h6" stroke="COR" stroke-width="2" stroke-linecap="round"/>)svg";
    case MarcaProvedor::meta:
        return R"svg(<path d="M3 15.5c0-4 2-8 4.5-8 3.5 0 5.5 9 9 9 2.5 0 4.5-2.5 4.5-5s-2-4.5-4.5-4.5c-3.5 0-5.5 9-9 9C4.8 16 3 16.5 3 15.5z" fill="none" stroke="COR" stroke-width="2.1" stroke-linejoin="round"/>)svg";
    case MarcaProvedor::qwen:
        return R"svg(<path d="M12 2.5l8.2 4.75v9.5L12 21.5l-8.2-4.75v-9.5z" fill="none" stroke="COR" stroke-width="2.1" stroke-linejoin="round"/><path d="M12 7.5l3.9 2.25v4.5L12 16.5l-3.9-2.25v-4.5z" fill="COR"/>)svg";
    case MarcaProvedor::ollama:
        return R"svg(<path d="M7.5 21v-7.5a4.5 4.5 0 0 1 9 0V21M8 9.5V4.5l2 2.5M16 9.5V4.5l-2 2.5" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/><circle cx="10.3" cy="13" r="1.1" fill="COR"/><circle cx="13.7" cy="13" r="1.1" fill="COR"/>)svg";
    case MarcaProvedor::mistral:
        return R"svg(<g fill="COR"><rect x="3" y="4" width="4" height="4"/><rect x="17" y="4" width="4" height="4"/><rect x="3" y="8" width="8" height="4"/><rect x="13" y="8" width="8" height="4"/><rect x="3" y="12" width="18" height="4"/><rect x="3" y="16" width="4" height="4"/><rect x="10" y="16" width="4" height="4"/><rect x="17" y="16" width="4" height="4"/></g>)svg";
    case MarcaProvedor::deepseek:
        // The eye is a fixed white instead of "COR", so it stays visible against the body filled
        // with the brand's colour.
        return R"svg(<path d="M2.5 12.5c2.5-5 8-6.5 12.5-4.5 2 .9 3.3 2.4 4 4l2.5-1.5-.8 4.3c-1.8 3.2-6 4.8-10.2 3.8-3.4-.8-6-3-8-6.1z" fill="COR"/><circle cx="15.5" cy="11.5" r="1.1" fill="#FFFFFF"/>)svg";
    case MarcaProvedor::openrouter:
        return R"svg(<path d="M3 12h6c3 0 4-5.5 7-5.5h3M9 12c3 0 4 5.5 7 5.5h3M17 4l3 2.5-3 2.5M17 15l3 2.5-3 2.5" fill="none" stroke="COR" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>)svg";
    case MarcaProvedor::generico:
        return R"svg(<path d="M7 18h10.5a4 4 0 0 0 .6-7.95A6 6 0 0 0 6.4 9.2 4.5 4.5 0 0 0 7 18z" fill="none" stroke="COR" stroke-width="2" stroke-linejoin="round"/>)svg";
    }
    // Reached only by a value outside the cases above; the badge then shows its tinted square with
    // no mark on it.
    return "";
}

} // namespace

namespace marca_provedor {

QString nomeDaMarca(MarcaProvedor marca) {
    return QString::fromUtf16(kNomes[std::size_t(marca)]);
}

// The profile is tried first and can decide without the model; the model's words count only when
// the profile settles nothing. A null `perfil` goes straight to the model.
MarcaProvedor marcaProvedorDaResposta(const QString& modelo, const ProviderProfile* perfil) {
    QString doPerfil;
    if (perfil) {
        const QStringList partes{perfil->runtimeId.trimmed().toLower(),
                                 perfil->presetId.value_or(QString()).trimmed().toLower(),
                                 perfil->id.trimmed().toLower(), perfil->name.trimmed().toLower()};
        // The space keeps a word from matching across two fields: an id "open" followed by a name
        // "ai" does not read as "openai".
        doPerfil = partes.join(u' ');
        for (const Regra& r : kDoPerfil)
            if (doPerfil.contains(QStringView(r.palavra))) return r.marca;
        // A built-in profile with none of the words above ends here whatever the model is: "gpt-4"
        // on it still gives `lumora`.
        if (perfil->presetId.value_or(QString()) == u"lumora" || perfil->builtin)
            return MarcaProvedor::lumora;
    }
    // The profile's text is searched again because `kDoModelo` knows words that `kDoPerfil` lacks.
    // With an "openrouter" profile, "mistral-large" gives `openrouter`, whose rule comes earlier,
    // while "claude-3" gives `anthropic`. "ollama" has to stay ahead of "llama", which it
    // contains.
    const QString texto = modelo.toLower() + u' ' + doPerfil;
    for (const Regra& r : kDoModelo)
        if (texto.contains(QStringView(r.palavra))) return r.marca;
    // Also the answer for an empty model without a profile, since the text is then a single space.
    return MarcaProvedor::generico;
}

// The palette is derived for the `escuro` asked for, not read from the current theme, so either
// variant can be requested at any time.
QColor corDaMarca(MarcaProvedor marca, bool escuro) {
    const tema::Cores cores = tema::coresDe(tema::semente, escuro);
    switch (marca) {
    case MarcaProvedor::lumora:
    case MarcaProvedor::generico:
        return cores.primaria;
    case MarcaProvedor::openai:
    case MarcaProvedor::copilot:
    case MarcaProvedor::ollama:
    case MarcaProvedor::openrouter:
        // These marks have no hue of their own here and take a palette colour that follows the
        // light or dark mode.
        return cores.naSuperficie;
    case MarcaProvedor::anthropic:
        // `QColor` ignores the alpha byte of a plain RGB number, so six digits give an opaque
        // colour.
        return QColor(escuro ? 0xE89573 : 0xD97757);
    case MarcaProvedor::gemini:
        return QColor(escuro ? 0xB9A7E4 : 0x8E75B2);
    case MarcaProvedor::meta:
        return QColor(escuro ? 0x72A7FF : 0x0467DF);
    case MarcaProvedor::qwen:
        // This colour and the next two are the same in light and dark.
        return QColor(0x6950EF);
    case MarcaProvedor::mistral:
        return QColor(0xFA520F);
    case MarcaProvedor::deepseek:
        return QColor(0x5786FE);
    }
    return cores.primaria;
}

} // namespace marca_provedor

MarcaDoProvedor::MarcaDoProvedor(const QString& modelo, std::optional<ProviderProfile> perfil, double tamanho,
                                 QWidget* pai, tema::Avisos& avisos)
    : QWidget(pai), _marca(marca_provedor::marcaProvedorDaResposta(modelo, perfil)), _tamanho(tamanho) {
    const QString nome = marca_provedor::nomeDaMarca(_marca);
    setObjectName(u"marca-provedor-" + nome);
    setAccessibleName(nome);
    // A widget measures whole pixels, while painting keeps the fractional size: 18.5 gives a
    // 19-pixel widget with an 18.5 square drawn in it.
    const int lado = qRound(tamanho);
    setFixedSize(lado, lado);
    // A repaint is enough because no colour is stored; `update` is overloaded, so the version
    // without arguments is named.
    connect(&avisos, &tema::Avisos::mudou, this, qOverload<>(&QWidget::update));
}

// Rounds as the constructor does, so the hint agrees with the fixed size.
QSize MarcaDoProvedor::sizeHint() const {
    return {qRound(_tamanho), qRound(_tamanho)};
}

void MarcaDoProvedor::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor cor = marca_provedor::corDaMarca(_marca, tema::atual().escuro());
    // The tint is a copy, because `cor` must stay opaque for the mark itself.
    QColor fundo = cor;
    fundo.setAlphaF(0.11);
    QPainterPath quadro;
    quadro.addRoundedRect(QRectF(0, 0, _tamanho, _tamanho), raio(), raio());
    p.fillPath(quadro, fundo);
    // The art holds only shapes, so the root element is added here. Every "COR" is replaced, in
    // strokes and fills alike, by a value such as "#6950ef"; the search is case-sensitive and the
    // art must not use those capitals for anything else.
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">" +
                           QByteArray(arteDa(_marca)).replace("COR", cor.name(QColor::HexRgb).toLatin1()) +
                           "</svg>";
    QSvgRenderer desenho(svg);
    const double lado = ladoDaMarca();
    // The same margin on all sides centres the mark: a size of 24 with a mark of 14 starts at 5.
    // The renderer scales the 24-unit grid to that square.
    const double x = (_tamanho - lado) / 2;
    desenho.render(&p, QRectF(x, x, lado, lado));
}
