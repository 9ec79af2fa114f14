/*
 * Builds a screen in Portuguese, then again in another language, and returns the visible texts
 * that came out identical. The language is set before each build, and each screen is destroyed at
 * the end of its block, before the next change of language.
 */
#include "apoio/traducao.h"

#include "apoio/tarefa.h"
#include "core/texto/idioma.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QWidget>

namespace apoio {

QStringList textosVisiveis(const QWidget* w) {
    QStringList r;
    auto guardar = [&r](const QString& t) {
        if (!t.trimmed().isEmpty()) r << t;
    };
    for (const QWidget* f : w->findChildren<QWidget*>()) {
        // Visibility is judged relative to w, so a child counts even while w itself is not shown.
        // w's own texts are not visited.
        if (!f->isVisibleTo(w)) continue;
        if (auto* l = qobject_cast<const QLabel*>(f)) guardar(l->text());
        if (auto* b = qobject_cast<const QAbstractButton*>(f)) guardar(b->text());
        if (auto* e = qobject_cast<const QLineEdit*>(f)) guardar(e->placeholderText());
        if (auto* e = qobject_cast<const QPlainTextEdit*>(f)) guardar(e->placeholderText());
        guardar(f->toolTip());
    }
    return r;
}

QStringList naoTraduzidos(const std::function<std::unique_ptr<QWidget>()>& construir, const QString& codigo,
                          const QStringList& nomes) {
    Idioma::aplicar(QStringLiteral("pt"));
    QSet<QString> emPortugues;
    {
        auto w = construir();
        w->show();
        // The condition never holds, so the wait runs to its limit and lets queued updates finish
        // before the texts are read.
        girarAte([] { return false; }, 30);
        for (const QString& t : textosVisiveis(w.get()))
            emPortugues.insert(t);
    }
    Idioma::aplicar(codigo);
    QStringList sobras;
    {
        auto w = construir();
        w->show();
        girarAte([] { return false; }, 30);
        for (const QString& t : textosVisiveis(w.get())) {
            bool letras = false;
            for (const QChar c : t)
                letras = letras || c.isLetter();
            // "100%" is passed over for having no letters. Names are matched trimmed, the
            // Portuguese text exactly, and a repeated text is reported once.
            if (!letras || nomes.contains(t.trimmed()) || !emPortugues.contains(t) || sobras.contains(t))
                continue;
            sobras << t;
        }
    }
    Idioma::aplicar(QStringLiteral("pt"));
    return sobras;
}

} // namespace apoio
