/*
 * Keeps pages on a stacked widget, shows the one pushed last, and tells listeners through mudou
 * after each change. Taking a page off the stack does not delete it, so removals are followed by
 * deleteLater, which also lets a page's own back button pop that page while its click is being
 * handled. The last root navigator built is held in a guarded static pointer.
 */
#include "ui/base/navegador.h"

#include "core/texto/idioma.h"
#include "ui/base/componentes.h"

#include <QToolButton>

using namespace Qt::StringLiterals;

Navegador::Navegador(QWidget* pai, bool raiz) : QStackedWidget(pai) {
    if (raiz) _atual() = this;
}

Navegador::~Navegador() = default;

QPointer<Navegador>& Navegador::_atual() {
    static QPointer<Navegador> n;
    return n;
}

Navegador* Navegador::atual() {
    return _atual();
}

void Navegador::definirInicio(QWidget* pagina) {
    QWidget* antigo = count() > 0 ? widget(0) : nullptr;
    // Inserted before the old home goes, so the stack is not empty in between and a page pushed
    // above stays current.
    insertWidget(0, pagina);
    if (antigo) {
        removeWidget(antigo);
        antigo->deleteLater();
    }
    if (count() == 1) setCurrentIndex(0);
    Q_EMIT mudou();
}

void Navegador::empurrar(QWidget* pagina) {
    addWidget(pagina);
    setCurrentWidget(pagina);
    Q_EMIT mudou();
}

Navegador* Navegador::de(QWidget* pagina) {
    for (QWidget* w = pagina; w; w = w->parentWidget())
        if (auto* n = qobject_cast<Navegador*>(w)) return n;
    return nullptr;
}

QToolButton* Navegador::botaoVoltar(QWidget* pagina, const QString& nome) {
    auto* voltar = componentes::botaoDeIcone(QStringLiteral("voltar"), idioma::t(u"Voltar"_s));
    voltar->setObjectName(nome);
    QObject::connect(voltar, &QToolButton::clicked, pagina, [pagina] {
        // Looked up at click time and from the parent, so a page that is itself a navigator pops
        // off the outer one.
        if (Navegador* nav = de(pagina->parentWidget())) nav->voltar();
    });
    return voltar;
}

bool Navegador::voltar() {
    if (!podeVoltar()) return false;
    QWidget* topo = widget(count() - 1);
    removeWidget(topo);
    topo->deleteLater();
    setCurrentIndex(count() - 1);
    Q_EMIT mudou();
    return true;
}

void Navegador::voltarAoInicio() {
    if (!podeVoltar()) return;
    while (count() > 1) {
        QWidget* topo = widget(count() - 1);
        removeWidget(topo);
        topo->deleteLater();
    }
    setCurrentIndex(0);
    Q_EMIT mudou();
}

void Navegador::retirar(QWidget* pagina) {
    if (paginaAtual() == pagina && podeVoltar()) {
        voltar();
        return;
    }
    if (indexOf(pagina) < 0) return;
    removeWidget(pagina);
    pagina->deleteLater();
    Q_EMIT mudou();
}
