// The reasoning levels' labels and phrases, whether a model offers the choice, and the
// card of the model sheet that shows and changes the level.

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/turno/oferta_de_ferramentas.h"
#include "core/texto/idioma.h"
#include "core/texto/texto_literal.h"
#include "core/texto/texto_traduzivel.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"
#include "ui/chat/folha_do_modelo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace folha_do_modelo {

namespace {

// One row of the table below: a level's identifier, then its label and its phrase in the source
// language. The identifier is what gets compared and stored, so it is never translated; the other
// two go through idioma::t at each use.
struct NivelConhecido {
    const char16_t* nivel;
    const char16_t* rotulo;
    const char16_t* frase;
};

// The labels and phrases are translated where they are shown.
constexpr NivelConhecido kNiveis[] = {
    {u"auto", TEXTO_TRADUZIVEL(u"automático"), TEXTO_TRADUZIVEL(u"o modelo decide")},
    {u"off", TEXTO_TRADUZIVEL(u"off"), TEXTO_TRADUZIVEL(u"responde direto, o mais rápido")},
    {u"minimal", TEXTO_TRADUZIVEL(u"mínimo"), TEXTO_TRADUZIVEL(u"quase sem pensar, bem rápido")},
    {u"low", TEXTO_TRADUZIVEL(u"pouco"), TEXTO_TRADUZIVEL(u"mais rápido")},
    {u"medium", TEXTO_TRADUZIVEL(u"médio"), TEXTO_TRADUZIVEL(u"equilíbrio entre rapidez e cuidado")},
    {u"high", TEXTO_TRADUZIVEL(u"bastante"), TEXTO_TRADUZIVEL(u"pensa mais antes de responder")},
    {u"xhigh", TEXTO_TRADUZIVEL(u"muito"), TEXTO_TRADUZIVEL(u"pensa bem mais, mais lento")},
    {u"max", TEXTO_TRADUZIVEL(u"ao máximo"), TEXTO_TRADUZIVEL(u"o mais profundo e o mais lento")},
};

// Exact, case-sensitive search. The pointer leads into the constant table, so it stays valid; null
// means an unknown level, the empty one included.
const NivelConhecido* conhecido(const QString& nivel) {
    for (const NivelConhecido& n : kNiveis)
        if (nivel == QStringView(n.nivel)) return &n;
    return nullptr;
}

} // namespace

// Three cases in order: "low" gives the translation of "pouco", an empty level reads the same as
// "auto", and a custom "turbo" becomes "Turbo" untranslated. Table labels start in lower case, so
// the card capitalises the result itself.
QString rotuloDoNivelDeRaciocinio(const QString& nivel) {
    if (const NivelConhecido* n = conhecido(nivel)) return idioma::t(QString::fromUtf16(n->rotulo));
    if (nivel.isEmpty()) return idioma::t(u"automático"_s);
    return CartaoDeRaciocinio::maiuscula(nivel);
}

QString fraseDoNivelDeRaciocinio(const QString& nivel) {
    if (const NivelConhecido* n = conhecido(nivel)) return idioma::t(QString::fromUtf16(n->frase));
    return {};
}

bool modeloEscolheRaciocinio(const AjustesDaConversa& ajustes, const std::optional<Conversation>& conversa,
                             const OfertaDeFerramentas& oferta) {
    // The conversation's own flag wins; the setting counts only when there is no conversation yet.
    if (conversa ? conversa->zu : ajustes.zu()) return false;
    // Without a conversation: the active provider and its default model.
    const Conversation alvo =
        conversa ? *conversa : Conversation(QString(), QString(), QString(), QString(), 0, 0, QString());
    if (!oferta.capacidadeDoModeloEm(alvo, u"raciocinio"_s)) return false;
    // The capability alone is not enough: with a single level on offer there is nothing to pick.
    return ajustes.niveisDeRaciocinioDe(conversa).size() > 1;
}

} // namespace folha_do_modelo

// ---- The card

CartaoDeRaciocinio::CartaoDeRaciocinio(QWidget* pai) : QFrame(pai) {
    setObjectName(u"seletor-secao-raciocinio"_s);
    setAttribute(Qt::WA_StyledBackground);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::xs);
    coluna->setSpacing(tema::espaco::xxs);

    auto* linha = new QHBoxLayout;
    linha->setSpacing(tema::espaco::p);
    _icone = new QLabel;
    linha->addWidget(_icone, 0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(0);
    _titulo = new QLabel;
    // A level a custom provider names is its own text: shown as written, never as markup.
    _titulo->setTextFormat(Qt::PlainText);
    _titulo->setObjectName(u"nivel-de-esforco-selecionado"_s);
    QFont fonte = tema::atual().fonte(tema::Papel::tituloDeLista);
    fonte.setWeight(QFont::DemiBold);
    _titulo->setFont(fonte);
    textos->addWidget(_titulo);
    _modelo = new QToolButton;
    _modelo->setObjectName(u"seletor-modelo-atual"_s);
    _modelo->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _modelo->setLayoutDirection(Qt::RightToLeft); // the chevron after the label
    _modelo->setAutoRaise(true);
    _modelo->setCursor(Qt::PointingHandCursor);
    _modelo->setFont(tema::atual().fonte(tema::Papel::legenda));
    _modelo->setIconSize(QSize(14, 14));
    connect(_modelo, &QToolButton::clicked, this, &CartaoDeRaciocinio::modeloTocado);
    // The button's own right-to-left direction would mirror a plain AlignLeft to the right edge;
    // AlignAbsolute keeps it under the title on the left.
    textos->addWidget(_modelo, 0, Qt::AlignLeft | Qt::AlignAbsolute);
    linha->addLayout(textos, 1);
    _restaurar = new QToolButton;
    _restaurar->setObjectName(u"restaurar-esforco-padrao"_s);
    _restaurar->setAutoRaise(true);
    _restaurar->setToolTip(idioma::t(u"Restaurar padrão"_s));
    _restaurar->setIconSize(QSize(18, 18));
    // The default is read at the click, so it is the one from the latest definir. The card only
    // reports the wish and leaves _atual as it is.
    connect(_restaurar, &QToolButton::clicked, this, [this] { Q_EMIT nivelEscolhido(_padrao); });
    linha->addWidget(_restaurar, 0, Qt::AlignTop);
    coluna->addLayout(linha);

    _deslizante = new QSlider(Qt::Horizontal);
    _deslizante->setObjectName(u"controle-deslizante-de-esforco"_s);
    _deslizante->setPageStep(1);
    _deslizante->setSingleStep(1);
    _deslizante->setTickPosition(QSlider::NoTicks);
    // The drag starts from the current stop: _indiceArrastado is still empty here, so
    // indiceExibido falls back to indiceAtual.
    connect(_deslizante, &QSlider::sliderPressed, this, [this] {
        _arrastando = true;
        _indiceArrastado = indiceExibido();
    });
    connect(_deslizante, &QSlider::valueChanged, this, &CartaoDeRaciocinio::_aoMover);
    connect(_deslizante, &QSlider::sliderReleased, this, &CartaoDeRaciocinio::_aoSoltar);
    coluna->addWidget(_deslizante);
    // With nothing defined yet this draws the empty state: the automatic label, a disabled slider
    // and a disabled reset.
    _redesenhar();
}

QString CartaoDeRaciocinio::maiuscula(const QString& texto) {
    if (texto.isEmpty()) return texto;
    return texto.left(1).toUpper() + texto.mid(1);
}

// The only place where _atual changes, so whoever handles nivelEscolhido calls this to make the
// card adopt a level. It emits nothing, and a drag in progress goes on with its index clamped to
// the new list.
void CartaoDeRaciocinio::definir(const QStringList& niveis, const QString& atual, const QString& padrao,
                                 const QString& rotuloDoModelo) {
    _niveis = niveis;
    _atual = atual;
    _padrao = padrao;
    _rotuloDoModelo = rotuloDoModelo;
    _redesenhar();
}

int CartaoDeRaciocinio::indiceAtual() const {
    const int i = int(_niveis.indexOf(_atual));
    return i < 0 ? 0 : i;
}

int CartaoDeRaciocinio::indiceExibido() const {
    const int i = _arrastando && _indiceArrastado ? *_indiceArrastado : indiceAtual();
    // The inner max keeps the upper bound at 0 for an empty list, since std::clamp requires it not
    // to be below the lower one. A drag at stop 4 shows stop 2 once only three levels remain.
    return std::clamp(i, 0, std::max(0, int(_niveis.size()) - 1));
}

QString CartaoDeRaciocinio::nivelExibido() const {
    return _niveis.isEmpty() ? QString() : _niveis.value(indiceExibido());
}

// Every unblocked value change arrives here. Between press and release it only updates the
// display; a change from the keyboard or the wheel has no release to wait for, so it reports its
// level at once.
void CartaoDeRaciocinio::_aoMover(int valor) {
    if (_niveis.size() < 2) return;
    const int indice = std::clamp(valor, 0, int(_niveis.size()) - 1);
    if (_arrastando) {
        // Only the thumb, the title and the phrase follow a drag.
        _indiceArrastado = indice;
        _redesenhar();
        return;
    }
    const QString nivel = _niveis.value(indice);
    if (nivel != _atual) Q_EMIT nivelEscolhido(nivel);
}

void CartaoDeRaciocinio::_aoSoltar() {
    if (!_arrastando) return;
    // The drag state is cleared before the signal, because a slot may call definir straight away
    // and _redesenhar moves the thumb only when no drag is on.
    _arrastando = false;
    _indiceArrastado.reset();
    if (_niveis.size() < 2) return;
    const QString nivel = _niveis.value(std::clamp(_deslizante->value(), 0, int(_niveis.size()) - 1));
    if (nivel != _atual) {
        Q_EMIT nivelEscolhido(nivel);
        return;
    }
    // The thumb came back to the current level, so nobody will call definir; the card redraws
    // itself from _atual.
    _redesenhar();
}

// Rebuilds the whole look from the fields, so it can be called at any time, even in mid-drag. The
// level "off" takes the muted colour for icon, title and slider.
void CartaoDeRaciocinio::_redesenhar() {
    const tema::Cores& cores = tema::atual().cores();
    const QString nivel = nivelExibido();
    const bool desligado = nivel == u"off";
    const QColor cor = desligado ? cores.naSuperficieVariante : cores.primaria;
    setStyleSheet(u"QFrame#seletor-secao-raciocinio { background: %1; border-radius: 14px; }"_s.arg(
        tema::css(QColor(cores.primaria.red(), cores.primaria.green(), cores.primaria.blue(), 18))));
    _icone->setPixmap(recursos::iconeDaInterface(u"raio"_s, cor).pixmap(18, 18));
    const QString titulo = maiuscula(folha_do_modelo::rotuloDoNivelDeRaciocinio(nivel));
    _titulo->setText(titulo);
    _titulo->setStyleSheet(u"color: %1;"_s.arg(tema::css(cor)));
    _modelo->setText(componentes::textoDeBotao(_rotuloDoModelo));
    _modelo->setIcon(recursos::iconeDaInterface(u"seta_baixo"_s, cores.naSuperficieVariante));
    _modelo->setStyleSheet(u"QToolButton { color: %1; border: none; padding: 0px; }"_s.arg(
        tema::css(cores.naSuperficieVariante)));
    _restaurar->setIcon(recursos::iconeDaInterface(u"regenerar"_s, cores.naSuperficieVariante));
    // Compares the level in force, not the one under a dragged thumb.
    _restaurar->setEnabled(_atual != _padrao);

    // Without the block, setRange and setValue would reach _aoMover and report a level nobody
    // chose. With the thumb at 3 and a new list of three levels whose current one is the first,
    // setRange alone would pull the value to 2 and emit the third level.
    const QSignalBlocker bloqueio(_deslizante);
    if (_niveis.size() < 2) {
        // No choice: one division between 0 and 1, at 0, disabled.
        _deslizante->setRange(0, 1);
        _deslizante->setValue(0);
        _deslizante->setEnabled(false);
    } else {
        _deslizante->setEnabled(true);
        // The range comes before the value, which is clamped to it: stop 3 set under the old 0 to
        // 1 range would end at 1.
        _deslizante->setRange(0, int(_niveis.size()) - 1);
        // During a drag the pointer owns the thumb.
        if (!_arrastando) _deslizante->setValue(indiceExibido());
    }
    const QString frase = folha_do_modelo::fraseDoNivelDeRaciocinio(nivel);
    // "low" gives "Pouco: mais rápido" before translation; a level without a phrase shows its
    // title alone.
    _deslizante->setToolTip(texto_literal::dicaLiteral(frase.isEmpty() ? titulo : titulo + u": "_s + frase));
    _deslizante->setAccessibleName(titulo);
    // The margin of -6 px centres the 16 px handle on the 4 px groove: (4 - 16) / 2.
    _deslizante->setStyleSheet(
        u"QSlider::groove:horizontal { height: 4px; background: %1; border-radius: 2px; }"
        u"QSlider::sub-page:horizontal { background: %2; border-radius: 2px; }"
        u"QSlider::handle:horizontal { background: %2; width: 16px; height: 16px; margin: -6px 0; border-radius: 8px; }"_s
            .arg(tema::css(cores.contornoVariante), tema::css(cor)));
}
