#pragma once

// What the end-to-end tests do as a person would, on the real program in this process:
// find the visible widgets by type and name, bring them into view, click, type, take a
// picture of the window, read the chat history as drawn, and start the program's windows
// as its launch does.

#include "apoio/captura.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/diagnostico/log_local.h"
#include "main/inicio.h"
#include "main/modos.h"
#include "ponta_a_ponta/processo_novo.h"
#include "ui/chat/chat_page.h"
#include "ui/mensagem/lista_de_mensagens.h"
#include "ui/mensagem/message_view.h"
#include "ui/mensagem/texto_rico.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <gtest/gtest.h>

namespace ponta_a_ponta {

// Real time, only to catch a hang: the machine may be many times slower than usual.
constexpr int kLimite = 240'000;

// ---- Finding and acting

// The visible widgets of the application's windows with that type and name.
template <typename W> inline QList<W*> visiveis(const QString& nome = {}) {
    QList<W*> r;
    for (QWidget* topo : QApplication::topLevelWidgets()) {
        if (!topo->isVisible()) continue;
        if (auto* w = qobject_cast<W*>(topo); w && (nome.isEmpty() || w->objectName() == nome)) r << w;
        for (W* w : topo->findChildren<W*>(nome))
            if (w->isVisible()) r << w;
    }
    return r;
}

template <typename W> inline W* esperar(const QString& nome) {
    W* achado = nullptr;
    apoio::girarAte(
        [&] {
            const QList<W*> l = visiveis<W>(nome);
            achado = l.isEmpty() ? nullptr : l.first();
            return achado != nullptr;
        },
        kLimite);
    return achado;
}

// Scrolls every scroll area around the widget until it is in view, as a person would
// before pointing at it: a click lands where the widget shows.
// Whether the whole of `w` lies inside its window, where a click can reach it.
inline bool dentroDaJanela(const QWidget* w) {
    const QWidget* janela = w->window();
    return janela->rect().contains(QRect(w->mapTo(janela, QPoint(0, 0)), w->size()));
}

// Scrolls every scroll area around `w` until `w` lies inside the window. Pending layouts run
// first: a page that just grew (a status line after a test) has a scroll range that follows
// its next layout, and scrolling before it stops short of the widget.
inline void trazerAVista(QWidget* alvo) {
    // A list that rebuilds its rows meanwhile takes the widget with it: then nothing is scrolled.
    const QPointer<QWidget> w(alvo);
    apoio::girarAte(
        [w] {
            if (!w) return true;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            for (QWidget* p = w ? w->parentWidget() : nullptr; w && p; p = p->parentWidget())
                if (auto* area = qobject_cast<QScrollArea*>(p);
                    area && area->widget() && area->widget()->isAncestorOf(w))
                    area->ensureWidgetVisible(w);
            QCoreApplication::processEvents();
            return !w || dentroDaJanela(w);
        },
        10'000);
}

inline void clicar(QWidget* alvo) {
    ASSERT_TRUE(alvo);
    const QPointer<QWidget> w(alvo);
    const QString nome = w->objectName();
    trazerAVista(w);
    ASSERT_TRUE(w) << "the widget went away before the click: " << nome.toStdString();
    ASSERT_TRUE(dentroDaJanela(w)) << "a click outside the window reaches nothing: " << nome.toStdString();
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Clicks the visible widget of that name as soon as it stays put long enough: a list that
// rebuilds its rows (a look at the server came back) is looked at again.
inline void clicarEm(const QString& nome) {
    const bool clicado = apoio::girarAte(
        [&] {
            const QList<QWidget*> l = visiveis<QWidget>(nome);
            if (l.isEmpty()) return false;
            const QPointer<QWidget> w(l.first());
            trazerAVista(w);
            if (!w || !w->isVisible() || !dentroDaJanela(w)) return false;
            QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
            return true;
        },
        kLimite);
    ASSERT_TRUE(clicado) << "no visible widget to click: " << nome.toStdString();
}

// What the desktop's window manager does when a dialog over the window closes, or when the
// person clicks the window: it makes the window the active one again. The offscreen
// platform has no window manager.
inline void ativar(QWidget* janela) {
    ASSERT_TRUE(janela);
    QApplication::setActiveWindow(janela);
    ASSERT_TRUE(apoio::girarAte([&] { return janela->isActiveWindow(); }, kLimite));
}

// The button a line edit shows for one of its actions.
inline QToolButton* botaoDaAcao(QWidget* campo, const QString& nomeDaAcao) {
    for (QToolButton* b : campo->findChildren<QToolButton*>())
        if (b->defaultAction() && b->defaultAction()->objectName() == nomeDaAcao) return b;
    return nullptr;
}

// Types the text key by key; letters beyond ASCII come as the key a keyboard layout sends
// with its text (QTest's own typing knows ASCII only).
inline void teclar(QWidget* campo, const QString& texto) {
    for (const QChar c : texto) {
        if (c.unicode() < 0x80)
            QTest::keyClick(campo, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, campo, Qt::Key(c.toUpper().unicode()), QString(c),
                                Qt::NoModifier);
    }
}

inline void digitar(QWidget* campo, const QString& texto) {
    trazerAVista(campo);
    QTest::mouseClick(campo, Qt::LeftButton, {}, QPoint(8, campo->height() / 2));
    teclar(campo, texto);
}

inline QString pastaDasFotos() {
    const QString pasta = QDir(QCoreApplication::applicationDirPath()).filePath(u"capturas/ponta_a_ponta"_qs);
    QDir().mkpath(pasta);
    return pasta;
}

inline void foto(QWidget* janela, const QString& nome) {
    ASSERT_TRUE(janela);
    pastaDasFotos();
    // What the screen would show by now: the layouts of rows built in this turn are done.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    apoio::salvarCaptura(janela, u"ponta_a_ponta/"_qs + nome);
}

// ---- Reading the history as drawn

struct LinhaVista {
    QString papel;
    QString texto; // what the row shows
    bool interrompida = false;
    MessageView* vista = nullptr;
};

inline QString textoMostrado(QWidget* w) {
    QStringList partes;
    for (TextoRico* t : w->findChildren<TextoRico*>())
        if (t->isVisible()) partes << t->textoSimples();
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->isVisible() && !l->text().isEmpty()) partes << l->text();
    return partes.join(u'\n');
}

// The history's built message rows from top to bottom (the list builds the rows near the view).
inline QList<LinhaVista> historico(ChatPage* pagina) {
    QList<LinhaVista> r;
    if (!pagina) return r;
    QWidget* base = pagina->historico()->viewport();
    QList<MessageView*> vistas;
    for (MessageView* v : base->findChildren<MessageView*>())
        if (v->isVisible() && v->entradas().mensagem) vistas << v;
    std::sort(vistas.begin(), vistas.end(), [base](MessageView* a, MessageView* b) {
        return a->mapTo(base, QPoint()).y() < b->mapTo(base, QPoint()).y();
    });
    for (MessageView* v : vistas) {
        auto* interrompido = v->findChild<QLabel*>(u"interrompido"_qs);
        r << LinhaVista{v->entradas().mensagem->role, textoMostrado(v),
                        interrompido && interrompido->isVisible(), v};
    }
    return r;
}

// Every row of the history, read as a person reads a long conversation: from the top,
// scrolling down a page at a time (the scroll bar's own steps, as the wheel and the keys
// move it). Ends at the bottom again.
inline QList<LinhaVista> historicoInteiro(ChatPage* pagina) {
    ListaDeMensagens* lista = pagina->historico();
    QScrollBar* barra = lista->verticalScrollBar();
    QMap<int, LinhaVista> porOrdem;
    barra->triggerAction(QAbstractSlider::SliderToMinimum);
    for (;;) {
        lista->disporAgora();
        QCoreApplication::processEvents();
        for (const LinhaVista& l : historico(pagina)) {
            const int i = int(lista->chaves().indexOf(l.vista->entradas().mensagem->id));
            if (i >= 0) porOrdem.insert(i, LinhaVista{l.papel, l.texto, l.interrompida, nullptr});
        }
        if (barra->value() >= barra->maximum()) break;
        barra->triggerAction(QAbstractSlider::SliderPageStepAdd);
    }
    return porOrdem.values();
}

inline QStringList papeis(const QList<LinhaVista>& linhas) {
    QStringList r;
    for (const auto& l : linhas)
        r << l.papel;
    return r;
}

inline ChatPage* paginaDoChat() {
    const QList<ChatPage*> l = visiveis<ChatPage>();
    return l.isEmpty() ? nullptr : l.first();
}

inline bool logTemPronto() {
    servicos::log().esperarTudoParaTeste();
    QFile f(QDir(LogLocal::_pasta()).filePath(u"lumora.jsonl"_qs));
    return f.open(QIODevice::ReadOnly) && f.readAll().contains("\"aplicativo_pronto\"");
}

// ---- The process around the window

// What a new process of the program would start with: the services a quit left behind are
// dropped, the vault is the desktop's (on a service name of this run), and the same home.
inline void novoProcesso(const QString& servicoDoCofre) {
    ponta_a_ponta::processoNovo(servicoDoCofre);
    QFile::remove(QDir(LogLocal::_pasta()).filePath(u"lumora.jsonl"_qs));
}

inline QPointer<QWidget> iniciar() {
    auto tarefa = inicio::iniciarJanelas(modos::escolher({}));
    QPointer<QWidget> janela = apoio::aguardar(std::move(tarefa), kLimite);
    return janela;
}

} // namespace ponta_a_ponta
