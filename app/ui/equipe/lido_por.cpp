/*
 * Turns the read and delivery times of one message into a column of three groups, shown in a
 * panel. mostrarLidoPor passes its entries to vistaDoLidoPor, which splits them with
 * gruposDoLidoPor and adds a row per person under the group's heading. The JSON helpers never fail
 * on a missing or wrongly typed field: it becomes 0 or an empty string, so a damaged entry still
 * gets a row.
 */
#include "ui/equipe/lido_por.h"

#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/conversa_entre_pessoas/tiques.h"
#include "ui/equipe/foto_da_pessoa.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Fractions are cut toward zero, so 1.9 gives 1 and 0.5 gives 0, which counts as no time at all.
// The finite check is needed because converting NaN or infinity to an integer is undefined.
qint64 inteiro(const Json& j, const char* chave) {
    const Json* v = j.is_object() ? json::campo(j, chave) : nullptr;
    if (!v || !v->is_number()) return 0;
    const double d = v->get<double>();
    return std::isfinite(d) ? qint64(std::trunc(d)) : 0;
}

QString texto(const Json& j, const char* chave) {
    const Json* v = j.is_object() ? json::campo(j, chave) : nullptr;
    return v && v->is_string() ? json::formaDeTexto(*v) : QString();
}

QLabel* simples(const QString& t, QWidget* pai) {
    auto* l = new QLabel(t, pai);
    // Names and message text come from people, so markup such as "<b>" must appear as typed
    // instead of being read as rich text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

QWidget* cabecalho(const QString& icone, const QColor& cor, const QString& titulo, QWidget* pai) {
    auto* w = new QWidget(pai);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(16, 6, 16, 2);
    auto* i = new QLabel(w);
    i->setPixmap(recursos::iconeDaInterface(icone, cor).pixmap(18, 18));
    l->addWidget(i);
    QLabel* t = simples(titulo, w);
    t->setFont(tema::atual().fonte(tema::Papel::tituloDeLista));
    l->addWidget(t, 1);
    return w;
}

QWidget* linhaDaPessoa(const Json& e, qint64 quando, QWidget* pai) {
    auto* w = new QWidget(pai);
    w->setObjectName(u"equipe-lido-por-"_s + texto(e, "id"));
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(16, 2, 16, 2);
    FotoDaPessoa::Dados d;
    d.nome = texto(e, "nome");
    d.foto = texto(e, "foto");
    d.id = texto(e, "id");
    d.tamanho = 34;
    auto* foto = new FotoDaPessoa(std::move(d), w);
    foto->setFixedSize(34, 34);
    l->addWidget(foto);
    l->addWidget(simples(texto(e, "nome"), w), 1);
    // A time of 0 leaves the label blank but still in the row.
    QLabel* hora = simples(quando > 0 ? tiques::horaCurta(quando) : QString(), w);
    hora->setObjectName(u"equipe-lido-por-hora"_s);
    l->addWidget(hora);
    return w;
}

} // namespace

namespace tiques {

GruposDoLidoPor gruposDoLidoPor(const QList<Json>& entradas) {
    GruposDoLidoPor g;
    for (const Json& e : entradas) {
        // The read time is tested first, so a person with both times set lands in lidas alone.
        // With lidaEm 0 and entregueEm 5 the entry goes to entregues, and with both at 0 to
        // esperando.
        if (inteiro(e, "lidaEm") > 0)
            g.lidas << e;
        else if (inteiro(e, "entregueEm") >= 1)
            g.entregues << e;
        else
            g.esperando << e;
    }
    return g;
}

QWidget* vistaDoLidoPor(const QList<Json>& entradas, const QString& textoDaMensagem) {
    const tema::Cores& c = tema::atual().cores();
    // Created without a parent, so whoever receives the widget has to adopt it.
    auto* w = new QWidget;
    w->setObjectName(u"equipe-lido-por"_s);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 8, 0, 8);
    col->setSpacing(2);
    QLabel* msg = simples(QString(), w);
    msg->setWordWrap(true);
    msg->setContentsMargins(16, 0, 16, 8);
    // Room for three lines plus the 8 of bottom margin: a line spacing of 16 gives 56. Longer
    // messages are cut there.
    msg->setMaximumHeight(msg->fontMetrics().lineSpacing() * 3 + 8);
    msg->setText(textoDaMensagem);
    col->addWidget(msg);
    const GruposDoLidoPor g = gruposDoLidoPor(entradas);
    col->addWidget(cabecalho(u"check"_s, QColor::fromRgba(kCorDaLida), idioma::t(u"Lida por"_s), w));
    // The read heading stays even with nobody under it, with this line in place of rows. The other
    // two groups vanish when empty.
    if (g.lidas.isEmpty()) {
        QLabel* ninguem = simples(idioma::t(u"Ninguém leu ainda."_s), w);
        ninguem->setObjectName(u"equipe-lido-por-ninguem"_s);
        ninguem->setContentsMargins(72, 0, 16, 8);
        col->addWidget(ninguem);
    }
    for (const Json& e : g.lidas)
        col->addWidget(linhaDaPessoa(e, inteiro(e, "lidaEm"), w));
    if (!g.entregues.isEmpty()) {
        col->addWidget(cabecalho(u"check"_s, c.naSuperficieVariante, idioma::t(u"Entregue a"_s), w));
        for (const Json& e : g.entregues)
            col->addWidget(linhaDaPessoa(e, inteiro(e, "entregueEm"), w));
    }
    if (!g.esperando.isEmpty()) {
        col->addWidget(cabecalho(u"check"_s, c.naSuperficieVariante, idioma::t(u"Ainda não recebeu"_s), w));
        for (const Json& e : g.esperando)
            col->addWidget(linhaDaPessoa(e, 0, w));
    }
    col->addSpacing(8);
    return w;
}

QCoro::Task<> mostrarLidoPor(QWidget* contexto, QList<Json> entradas, QString textoDaMensagem) {
    // The builder holds its own copies of the entries and the text, so it does not depend on the
    // caller's variables while the panel is opening.
    co_await largura::abrirPainel(
        contexto,
        [entradas, textoDaMensagem](largura::Painel&) -> QWidget* {
            return vistaDoLidoPor(entradas, textoDaMensagem);
        },
        largura::OpcoesDoPainel{420, 560, true});
}

} // namespace tiques
