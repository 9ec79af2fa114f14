/*
 * Shows a title, an explanatory line and a switch bound to one stored preference. The store holds
 * the truth: construction and every write made here end in reconstruir(), which copies the stored
 * value onto the switch. A click goes to mudar(), which awaits the write and then refreshes, so
 * the toggle made by the click itself is provisional. The click handler and the coroutine both
 * watch the widget through a QPointer, because it can be destroyed while a write is pending.
 */
#include "ui/ia_local/interruptor_contar_uso.h"

#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "ui/base/controles.h"
#include "ui/ia_local/blocos_ia_local.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

InterruptorContarUsoIaLocal::InterruptorContarUsoIaLocal(Store* store, QWidget* pai)
    : QWidget(pai), _store(store ? *store : servicos::store()) {
    setObjectName(u"ia-local-contar-uso"_s);
    const tema::Cores& c = tema::atual().cores();
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(12);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    QLabel* titulo = blocos_ia_local::rotulo(idioma::t(u"Contar o uso da IA local nas estatísticas do Lumora"_s),
                                             tema::Papel::corpo, c.naSuperficie, true);
    titulo->setWordWrap(true);
    textos->addWidget(titulo);
    QLabel* sub = blocos_ia_local::rotulo(idioma::t(u"Envia só quantidades (respostas e tokens) e o tipo de aparelho. "
                                                    u"Nunca o que você escreve nem o que a IA responde."_s),
                                          tema::Papel::legenda, c.naSuperficieVariante);
    sub->setWordWrap(true);
    textos->addWidget(sub);
    linha->addLayout(textos, 1);
    _chave = new Interruptor;
    _chave->setObjectName(u"interruptor"_s);
    _chave->setAccessibleName(titulo->text());
    linha->addWidget(_chave, 0, Qt::AlignVCenter);
    QPointer<InterruptorContarUsoIaLocal> eu(this);
    // Qt emits clicked for the person's action and not for setChecked(), so reconstruir() can move
    // the switch without starting another write.
    connect(_chave, &QAbstractButton::clicked, this, [eu](bool contar) {
        if (eu) assincrono::soltar(eu->mudar(contar), u"[ia-local] contar uso: "_s);
    });
    reconstruir();
}

void InterruptorContarUsoIaLocal::reconstruir() {
    _chave->setChecked(_store.contarUsoIaLocal());
}

QCoro::Task<> InterruptorContarUsoIaLocal::mudar(bool contar) {
    QPointer<InterruptorContarUsoIaLocal> eu(this);
    Store& store = _store;
    // A failed write is not reported: the switch shows the stored value again.
    co_await store.setContarUsoIaLocal(contar);
    if (eu) eu->reconstruir();
}
