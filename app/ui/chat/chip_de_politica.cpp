/*
 * Draws the button that shows which permission preset is in force and runs the flow that changes
 * it. Permissoes holds the policy; the button keeps no copy of it and reads it again when
 * Permissoes or the theme signals a change. A click starts a coroutine: the drop-down closes with
 * an integer, either a preset's enum value or the code of the fine-tuning row. The coroutine
 * decodes it, asks for confirmation if full access was picked, and hands the preset to Permissoes.
 * Rows and coroutine have to agree on these integers.
 */
#include "ui/chat/chip_de_politica.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/largura.h"
#include "ui/base/navegador.h"
#include "ui/base/tela_no_layout.h"
#include "ui/base/tema.h"
#include "ui/conta/dialogos_da_conta.h"
#include "ui/permissoes/permissoes_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace chip_de_politica {

namespace {
constexpr QRgb kLaranja = 0xFFEA580C;
// What the drop-down closes with for the fine-tuning row.
constexpr int kAjusteFino = 100;
} // namespace

// The switch has no default label, so a compiler can warn when a new preset is left out. A value
// outside the three cases falls to the last return and looks like a custom mix. Colours come from
// the theme in force at the call, except the orange of full access, which is the same in every
// theme.
AparenciaDoChip aparenciaDe(std::optional<Politica> politica) {
    const tema::Cores& cores = tema::atual().cores();
    if (!politica) return {u"ajustes"_s, idioma::t(u"Personalizado"_s), cores.naSuperficieVariante};
    switch (*politica) {
    case Politica::solicitar:
        return {u"usuario_verificado"_s, idioma::t(u"Solicitar"_s), cores.naSuperficieVariante};
    case Politica::aprovarPorMim:
        return {u"escudo"_s, idioma::t(u"Aprovar"_s), cores.primaria};
    case Politica::acessoCompleto:
        return {u"cadeado_aberto"_s, idioma::t(u"Acesso completo"_s), QColor(kLaranja)};
    }
    return {u"ajustes"_s, idioma::t(u"Personalizado"_s), cores.naSuperficieVariante};
}

// Returns a reference to one function-local object, so assigning to the result replaces the
// question for every chip until it is assigned again. The default asks through a dialog and yields
// its answer.
Confirmacao& confirmacao() {
    static Confirmacao c = [](QWidget* contexto) -> QCoro::Task<bool> {
        const QString texto =
            idioma::t(
                u"A IA faz tudo sem perguntar, inclusive rodar comando no seu computador. Não há desfazer."_s) +
            u"\n\n"_s +
            idioma::t(
                u"Isto libera todas as portas de uma vez, inclusive rodar comando. Você pode voltar atrás "
                u"aqui a qualquer momento."_s);
        auto pergunta = dialogos_da_conta::confirmar(
            contexto, u"confirmar-acesso-completo"_s, idioma::t(u"Acesso completo"_s), texto,
            idioma::t(u"Cancelar"_s), idioma::t(u"Liberar tudo"_s), true);
        const bool sim = co_await std::move(pergunta);
        co_return sim;
    };
    return c;
}

} // namespace chip_de_politica

namespace {

struct LinhaDoPreset {
    Politica politica;
    const char16_t* chave;
    QString titulo;
    QString descricao;
};

QList<LinhaDoPreset> linhasDosPresets() {
    return {
        {Politica::solicitar, u"solicitar", idioma::t(u"Solicitar aprovação"_s),
         idioma::t(u"Pedir sua aprovação para tudo: rodar comando, mexer em arquivo e abrir a internet. Um "
                   u"agente de conta oficial só começa depois que você aprovar o que ele poderá fazer."_s)},
        {Politica::aprovarPorMim, u"aprovarPorMim", idioma::t(u"Aprovar por mim"_s),
         idioma::t(
             u"Ler e mexer em arquivos e abrir páginas sai direto. Rodar comando continua passando por "
             u"você: um agente de conta oficial que roda comandos pergunta uma vez, antes de começar."_s)},
        {Politica::acessoCompleto, u"acessoCompleto", idioma::t(u"Acesso completo"_s),
         idioma::t(u"A IA faz tudo sem perguntar, inclusive rodar comando no seu computador, e um agente de "
                   u"conta oficial edita arquivos e roda comandos sem pedir. Não há desfazer."_s)},
    };
}

QLabel* texto(const QString& t, tema::Papel papel, const QColor& cor, bool negrito) {
    auto* l = new QLabel(t);
    QFont f = tema::atual().fonte(papel);
    if (negrito) f.setWeight(QFont::DemiBold);
    l->setFont(f);
    l->setWordWrap(true);
    l->setStyleSheet(u"color: %1; background: transparent;"_s.arg(tema::css(cor)));
    return l;
}

// The drop-down holds its rows whole: as tall as they need up to the drop-down's ceiling, and
// scrolled beyond it (a larger text scale or a longer language never squeezes a description
// into a line cut mid-sentence).
class RolagemDoMenu : public QScrollArea {
public:
    explicit RolagemDoMenu(QWidget* corpo) {
        setObjectName(u"rolagem-do-menu-politica"_s);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(true);
        setStyleSheet(u"QScrollArea { background: transparent; }"_s);
        viewport()->setAutoFillBackground(false);
        corpo->setAutoFillBackground(false);
        setWidget(corpo);
    }
    bool hasHeightForWidth() const override { return true; }
    // Asks the body's layout for the height its wrapped labels need at this width, margins
    // included. Without a body or a layout it falls back to the stock scroll area's hint.
    int heightForWidth(int largura) const override {
        QLayout* l = widget() ? widget()->layout() : nullptr;
        return l ? l->totalHeightForWidth(largura) : QScrollArea::sizeHint().height();
    }
    // Takes the body's preferred width and derives the height from it, because a scroll area's own
    // hint is capped and would not follow the wrapped text.
    QSize sizeHint() const override {
        const int largura = widget() ? widget()->sizeHint().width() : QScrollArea::sizeHint().width();
        return {largura, heightForWidth(largura)};
    }
};

// The drop-down's content.
QWidget* menuDePoliticas(largura::Dropdown& dropdown, std::optional<Politica> atual) {
    const tema::Cores& cores = tema::atual().cores();
    auto* corpo = new QWidget;
    corpo->setObjectName(u"menu-politica"_s);
    auto* coluna = new QVBoxLayout(corpo);
    coluna->setContentsMargins(tema::espaco::m, tema::espaco::m, tema::espaco::m, tema::espaco::m);
    coluna->setSpacing(tema::espaco::xs);
    coluna->addWidget(
        texto(idioma::t(u"Política de aprovação"_s), tema::Papel::tituloDeLista, cores.naSuperficie, true));
    coluna->addWidget(texto(idioma::t(u"O que a IA pode fazer sem parar para te perguntar."_s),
                            tema::Papel::legenda, cores.naSuperficieVariante, false));
    coluna->addSpacing(tema::espaco::xs);
    // The rows' callbacks hold the drop-down weakly: a click that arrives after it is gone does
    // nothing.
    QPointer<largura::Dropdown> dono = &dropdown;
    for (const LinhaDoPreset& l : linhasDosPresets()) {
        // Copied to an int because the callback outlives l, an element of a temporary list that
        // ends with the loop. The same number comes back from the menu and is turned into a
        // Politica by escolherPolitica.
        const int valor = int(l.politica);
        auto* linha = new Tocavel([dono, valor] {
            if (dono) dono->fechar(valor);
        });
        linha->setObjectName(u"politica-"_s + QString::fromUtf16(l.chave));
        // The style sheet also reaches the row's children; selecting on this property keeps the
        // rounded hover background on the row itself, so the labels within it are not painted
        // separately.
        linha->setProperty("tocavel", true);
        linha->setStyleSheet(
            u"*[tocavel=\"true\"] { border-radius: 10px; } *[tocavel=\"true\"]:hover { background: %1; }"_s
                .arg(tema::css(cores.hover)));
        const bool laranja = l.politica == Politica::acessoCompleto;
        // With a custom mix atual is empty, no row is marked, and the note below the presets
        // appears instead.
        const bool marcada = atual && *atual == l.politica;
        linha->setProperty("marcada", marcada);
        // Full access stays orange whether marked or not; another preset's radio takes the primary
        // colour only when marked.
        const QColor corDoRadio =
            laranja ? QColor(0xFFEA580C) : (marcada ? cores.primaria : cores.naSuperficieVariante);
        auto* h = new QHBoxLayout(linha);
        h->setContentsMargins(tema::espaco::p, tema::espaco::p, tema::espaco::p, tema::espaco::p);
        h->setSpacing(tema::espaco::m);
        auto* radio = new QLabel;
        radio->setPixmap(
            recursos::iconeDaInterface(marcada ? u"radio_ligado"_s : u"radio_desligado"_s, corDoRadio)
                .pixmap(20, 20));
        h->addWidget(radio, 0, Qt::AlignTop);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(2);
        textos->addWidget(
            texto(l.titulo, tema::Papel::corpo, laranja ? QColor(0xFFEA580C) : cores.naSuperficie, true));
        textos->addWidget(texto(l.descricao, tema::Papel::legenda, cores.naSuperficieVariante, false));
        h->addLayout(textos, 1);
        coluna->addWidget(linha);
    }
    if (!atual) {
        auto* nota = texto(idioma::t(u"Personalizado — as portas abaixo não seguem nenhum atalho."_s),
                           tema::Papel::legenda, cores.naSuperficieVariante, false);
        nota->setObjectName(u"politica-personalizada"_s);
        coluna->addWidget(nota);
    }
    coluna->addWidget(componentes::divisor());
    // Closes with 100, which has to stay outside the range of Politica values so that it cannot be
    // taken for a preset.
    auto* ajuste = new Tocavel([dono] {
        if (dono) dono->fechar(chip_de_politica::kAjusteFino);
    });
    ajuste->setObjectName(u"politica-ajuste-fino"_s);
    ajuste->setProperty("tocavel", true);
    ajuste->setStyleSheet(
        u"*[tocavel=\"true\"] { border-radius: 10px; } *[tocavel=\"true\"]:hover { background: %1; }"_s.arg(
            tema::css(cores.hover)));
    auto* h = new QHBoxLayout(ajuste);
    h->setContentsMargins(tema::espaco::p, tema::espaco::p, tema::espaco::p, tema::espaco::p);
    h->setSpacing(tema::espaco::m);
    auto* icone = new QLabel;
    icone->setPixmap(recursos::iconeDaInterface(u"ajustes"_s, cores.naSuperficieVariante).pixmap(20, 20));
    h->addWidget(icone, 0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    textos->addWidget(texto(idioma::t(u"Ajuste fino"_s), tema::Papel::corpo, cores.naSuperficie, true));
    textos->addWidget(
        texto(idioma::t(u"Abrir cada porta por conta própria: terminal, arquivos, navegador."_s),
              tema::Papel::legenda, cores.naSuperficieVariante, false));
    h->addLayout(textos, 1);
    auto* seta = new QLabel;
    seta->setPixmap(recursos::iconeDaInterface(u"avancar"_s, cores.naSuperficieVariante).pixmap(18, 18));
    h->addWidget(seta);
    coluna->addWidget(ajuste);
    return new RolagemDoMenu(corpo);
}

} // namespace

ChipDePolitica::ChipDePolitica(bool compacto, QWidget* pai, Permissoes& permissoes, tema::Avisos& avisos)
    : QToolButton(pai), _permissoes(permissoes), _compacto(compacto) {
    setObjectName(u"chip-de-politica"_s);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setToolTip(idioma::t(u"Política de aprovação"_s) + u"\n"_s +
               idioma::t(u"(o que a IA pode fazer sem perguntar)"_s));
    connect(&_permissoes, &Permissoes::mudou, this, &ChipDePolitica::_redesenhar);
    connect(&avisos, &tema::Avisos::mudou, this, &ChipDePolitica::_redesenhar);
    // A click handler cannot await, so the coroutine runs detached and has to cope by itself with
    // the chip disappearing.
    connect(this, &QToolButton::clicked, this,
            [this] { assincrono::soltar(escolherPolitica(), u"[permissoes] política: "_s); });
    _redesenhar();
}

// The size is part of the key in _redesenhar, so a call with the value already set changes nothing
// on the widget.
void ChipDePolitica::definirCompacto(bool compacto) {
    _compacto = compacto;
    _redesenhar();
}

std::optional<Politica> ChipDePolitica::politica() const {
    return _permissoes.politica(Zona{});
}

void ChipDePolitica::_redesenhar() {
    const chip_de_politica::AparenciaDoChip a = chip_de_politica::aparenciaDe(politica());
    const tema::Tema& t = tema::atual();
    // Everything the setters below depend on has to be in this key; a value left out would leave
    // the chip stale when only that value changes. Going compact, for instance, turns the fourth
    // field from 0 to 1 and forces a redraw. The separator character keeps neighbouring fields
    // from running together.
    const QString chave = QStringList{a.icone,
                                      tema::css(a.cor),
                                      a.rotulo,
                                      QString::number(_compacto),
                                      tema::css(t.cores().hover),
                                      QString::number(t.escalaTexto()),
                                      QString::number(t.escuro())}
                              .join(u'\x1f');
    // The same look again (the composer asks on every change of the state): its icon, font and
    // sheet stay, so nothing is polished again.
    if (chave == _desenhado) return;
    _desenhado = chave;
    setIcon(recursos::iconeDaInterface(a.icone, a.cor));
    setIconSize(_compacto ? QSize(15, 15) : QSize(17, 17));
    setText(_compacto ? QString() : a.rotulo);
    setToolButtonStyle(_compacto ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    QFont f = tema::atual().fonte(_compacto ? tema::Papel::pilulaCompacta : tema::Papel::legenda);
    f.setWeight(QFont::DemiBold);
    setFont(f);
    setStyleSheet(u"QToolButton { color: %1; background: transparent; border: none; padding: %2px; }"
                  u"QToolButton:hover { background: %3; border-radius: 8px; }"_s.arg(
                      tema::css(a.cor), _compacto ? u"2"_s : u"4"_s, tema::css(tema::atual().cores().hover)));
    // Set in both sizes: the compact chip has no text, and this name is what is left for a screen
    // reader.
    setAccessibleName(a.rotulo);
}

QCoro::Task<> ChipDePolitica::escolherPolitica() {
    QPointer<ChipDePolitica> eu = this;
    // The preset as it was when the menu opened; the mark in the menu does not follow later
    // changes.
    const std::optional<Politica> atual = politica();
    auto construir = [atual](largura::Dropdown& d) -> QWidget* { return menuDePoliticas(d, atual); };
    auto menu = largura::abrirDropdown(this, construir, 400, 480);
    const std::optional<QVariant> escolha = co_await std::move(menu);
    // The chip may have been destroyed during the wait, and a menu closed without a choice yields
    // no value.
    if (!eu || !escolha) co_return;
    const int valor = escolha->toInt();
    // Tested before the range check, which would reject 100 as no preset.
    if (valor == chip_de_politica::kAjusteFino) {
        permissoes_page::abrirPagina(nullptr);
        co_return;
    }
    // Guards the cast below. It relies on acessoCompleto being the highest enumerator: a preset
    // added after it would be dropped here.
    if (valor < 0 || valor > int(Politica::acessoCompleto)) co_return;
    const auto preset = static_cast<Politica>(valor);
    if (preset == Politica::acessoCompleto) {
        auto pergunta = chip_de_politica::confirmacao()(this);
        const bool sim = co_await std::move(pergunta);
        // A refusal leaves the current policy untouched. The chip is checked again because the
        // dialog was a second wait and _permissoes is reached through the chip.
        if (!sim || !eu) co_return;
    }
    // No member is used after this wait, so the chip may go while the change is being applied. The
    // redraw is not done here but on Permissoes::mudou.
    auto aplicar = _permissoes.aplicar(Zona{}, preset);
    co_await std::move(aplicar);
}
