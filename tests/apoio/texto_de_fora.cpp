/*
 * Gathers the strings a screen's windows display, and supplies an image file that can tell whether
 * it was opened. Gathering paints each window, walks its widgets, turns markup into plain text
 * where the widget would, and really shows each tooltip found. That painting and layout is what
 * makes Qt load a picture named in markup, so a test asks the image whether it was read after
 * gathering the texts.
 */
#include "apoio/texto_de_fora.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QTextDocument>
#include <QToolTip>

#include <sys/inotify.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace apoio {

namespace {

// The text of a button, tab or action as drawn: "&&" is one '&', a lone '&' marks the key.
QString semMarcaDeAtalho(const QString& texto) {
    QString r;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        // "P&&D" skips the first '&' and appends the second, giving "P&D"; "&Abrir" gives "Abrir";
        // an '&' at the very end has nothing to mark and is dropped.
        if (texto.at(i) == u'&' && i + 1 < texto.size())
            ++i;
        else if (texto.at(i) == u'&')
            continue;
        r += texto.at(i);
    }
    return r;
}

QString comoQtMostra(const QString& texto, Qt::TextFormat formato) {
    // The same string reads differently by format: "a <b>x</b>" stays whole as PlainText and
    // becomes "a x" as RichText. AutoText leaves the choice to Qt's own guess.
    const bool rico = formato == Qt::RichText || (formato == Qt::AutoText && Qt::mightBeRichText(texto));
    if (!rico) return texto;
    QTextDocument d;
    d.setHtml(texto);
    return d.toPlainText();
}

// The tooltip label Qt shows, when one is up.
QLabel* dicaAberta() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == u"qtooltip_label" && w->isVisible()) return qobject_cast<QLabel*>(w);
    return nullptr;
}

QString mostrarDica(const QString& dica, QWidget* dono) {
    QToolTip::showText(dono->mapToGlobal(QPoint(1, 1)), dica, dono);
    // Used when no tooltip label comes up, so the text is still reported.
    QString visto = dicaComoMostrada(dica);
    if (QLabel* l = dicaAberta()) {
        // Laid out and painted as on screen: a picture it names is read here.
        l->grab();
        visto = comoQtMostra(l->text(), l->textFormat());
    }
    QToolTip::hideText();
    return visto;
}

void recolher(QWidget* raiz, QStringList& r) {
    // findChildren leaves out the root itself, so it is put in front.
    const QList<QWidget*> todos = QList<QWidget*>{raiz} + raiz->findChildren<QWidget*>();
    for (QWidget* w : todos) {
        if (auto* l = qobject_cast<QLabel*>(w)) {
            // Makes the label lay out its text, whether or not it has been painted yet.
            l->sizeHint();
            r << comoQtMostra(l->text(), l->textFormat());
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            r << semMarcaDeAtalho(b->text());
        } else if (auto* abas = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < abas->count(); ++i)
                r << semMarcaDeAtalho(abas->tabText(i));
        } else if (auto* lista = qobject_cast<QListWidget*>(w)) {
            for (int i = 0; i < lista->count(); ++i) {
                r << lista->item(i)->text();
                if (!lista->item(i)->toolTip().isEmpty()) r << mostrarDica(lista->item(i)->toolTip(), lista);
            }
        }
        // Not part of the chain above: a widget of any type can also carry actions and a tooltip.
        if (auto* m = qobject_cast<QMenu*>(w)) r << semMarcaDeAtalho(m->title());
        for (QAction* a : w->actions())
            r << semMarcaDeAtalho(a->text());
        if (!w->toolTip().isEmpty()) r << mostrarDica(w->toolTip(), w);
    }
}

} // namespace

ImagemVigiada::ImagemVigiada() {
    _caminho = _pasta.filePath(u"p.png"_s);
    QImage imagem(4, 4, QImage::Format_ARGB32);
    imagem.fill(Qt::red);
    imagem.save(_caminho);
    // The watch starts after the save, so writing the picture does not count as reading it.
    // IN_NONBLOCK lets lida() stop at an empty queue instead of waiting.
    _vigia = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (_vigia >= 0) inotify_add_watch(_vigia, QFile::encodeName(_caminho).constData(), IN_OPEN | IN_ACCESS);
}

ImagemVigiada::~ImagemVigiada() {
    if (_vigia >= 0) ::close(_vigia);
}

QString ImagemVigiada::valor() const {
    return inicioMostrado() + u"</b><img src="_s + _caminho + u'>';
}

QString ImagemVigiada::inicioMostrado() {
    return u"P&D <b>x"_s;
}

bool ImagemVigiada::lida() {
    // Without a watch the answer is "read", so a test that expects the picture untouched fails
    // rather than passing unchecked.
    if (_vigia < 0) return true;
    bool algum = false;
    char eventos[4096];
    // Empties the whole queue, so the next call reports only later events.
    while (::read(_vigia, eventos, sizeof eventos) > 0)
        algum = true;
    return algum;
}

QStringList textosMostrados(QWidget* tela) {
    QStringList r;
    tela->grab();
    QWidget* janela = tela->window();
    janela->grab();
    recolher(janela, r);
    // Panels, menus and dialogs the screen opened over its window, or as windows of their own
    // (painting one may close another: each is checked before it is read).
    QList<QPointer<QWidget>> janelas;
    // The tooltip's label is left out because mostrarDica already reports its text.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != janela && w->objectName() != u"qtooltip_label") janelas << w;
    for (const QPointer<QWidget>& w : std::as_const(janelas))
        if (w && w->isVisible()) {
            w->grab();
            if (w) recolher(w, r);
        }
    return r;
}

QString dicaComoMostrada(const QString& dica) {
    return comoQtMostra(dica, Qt::AutoText);
}

} // namespace apoio
