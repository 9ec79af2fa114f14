/*
 * Builds the bar's row of widgets and turns clicks into calls. The buttons for back, new chat,
 * report, settings and about run the callbacks handed to the constructor, while the sidebar button
 * goes through the process-wide ComandosDaBarraDesktop, which holds the visibility flag and
 * announces each change by signal.
 */
#include "ui/navegacao/lumora_title_bar.h"

#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

LumoraTitleBar::LumoraTitleBar(const QString& versao, AcoesDaMoldura acoes, QWidget* pai) : QWidget(pai) {
    setProperty("papel", QStringLiteral("barra"));
    // A plain QWidget subclass paints no style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(tema::espaco::p, tema::espaco::xs, tema::espaco::p, tema::espaco::xs);
    linha->setSpacing(tema::espaco::xs);

    // The slot keeps its own copy of the callback, so it outlives the constructor's argument. An
    // empty callback leaves a button that does nothing.
    auto ligar = [](QToolButton* b, const std::function<void()>& f) {
        QObject::connect(b, &QToolButton::clicked, b, [f] {
            if (f) f();
        });
        return b;
    };
    _voltar = ligar(componentes::botaoDeIcone(u"voltar"_qs, idioma::t(u"Voltar"_qs)), acoes.voltar);
    // Back stays disabled until definirPodeVoltar(true) is called.
    _voltar->setEnabled(false);
    linha->addWidget(_voltar);

    auto* icone = new QLabel;
    icone->setPixmap(recursos::iconeDoApp(tema::icone::barra + 1));
    linha->addSpacing(tema::espaco::xs);
    linha->addWidget(icone);
    auto* nome = componentes::rotulo(QStringLiteral("Lumora"), "tituloDaBarra");
    nome->setWordWrap(false);
    linha->addWidget(nome);
    auto* v = componentes::rotulo(u"v" + versao, "legenda");
    v->setWordWrap(false);
    linha->addWidget(v);
    // The stretch takes the spare width and pushes the buttons added after it to the far end.
    linha->addStretch();

    auto* lateral =
        componentes::botaoDeIcone(u"lateral"_qs, idioma::t(u"Mostrar ou ocultar as conversas"_qs));
    connect(lateral, &QToolButton::clicked, this,
            [] { ComandosDaBarraDesktop::instance().alternarLateral(); });
    linha->addWidget(lateral);
    linha->addWidget(
        ligar(componentes::botaoDeIcone(u"novo"_qs, idioma::t(u"Novo chat"_qs)), acoes.novoChat));
    linha->addWidget(
        ligar(componentes::botaoDeIcone(u"relatar"_qs, idioma::t(u"Relatar um problema"_qs)), acoes.relatar));
    linha->addWidget(
        ligar(componentes::botaoDeIcone(u"ajustes"_qs, idioma::t(u"Ajustes"_qs)), acoes.ajustes));
    linha->addWidget(
        ligar(componentes::botaoDeIcone(u"sobre"_qs, idioma::t(u"Sobre o Lumora"_qs)), acoes.sobre));
}

void LumoraTitleBar::definirPodeVoltar(bool pode) {
    _voltar->setEnabled(pode);
}

ComandosDaBarraDesktop& ComandosDaBarraDesktop::instance() {
    static ComandosDaBarraDesktop c;
    return c;
}

void ComandosDaBarraDesktop::alternarLateral() {
    // The flag flips before the signal, so a slot that reads lateralVisivel() sees the new value:
    // the first call goes from true to false and emits false.
    _lateralVisivel = !_lateralVisivel;
    Q_EMIT lateralMudou(_lateralVisivel);
}

namespace lumora_title_bar {

void _alternarTelaCheia(QWidget* dentro) {
    if (!dentro) return;
    QWidget* janela = dentro->window();
    if (janela->isFullScreen())
        janela->showNormal();
    else
        janela->showFullScreen();
}

} // namespace lumora_title_bar
