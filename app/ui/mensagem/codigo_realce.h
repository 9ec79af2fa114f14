#pragma once

// Code coloured by syntax, shared by answers, the file viewer and the file editor. The
// grammars are highlight.js's own, run by the JavaScript worker (`MotorJs`); its token
// tree becomes styled spans under the system's code theme. Results are kept in a memo of
// the 96 most recently used texts (the window root keeps the one every screen shares);
// texts above 65,536 characters are never kept. Highlighting a text takes a while the
// first time, so callers draw the plain text first and take the spans when they arrive.

#include "core/app_state/servicos.h"
#include "core/base/json.h"
#include "ui/base/servicos_da_interface.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace codigo_realce {

inline constexpr int limiteDaMemoria = 96;
inline constexpr qsizetype maiorTextoMemorizado = 65536;

// A style of a class; unset fields are inherited from the enclosing span.
struct EstiloDeCodigo {
    std::optional<QColor> cor;
    std::optional<QColor> fundo;
    std::optional<int> peso;
    std::optional<bool> italico;
    // This style with the set fields of `depois` put over it.
    EstiloDeCodigo mesclado(const EstiloDeCodigo& depois) const;
    bool vazio() const { return !cor && !fundo && !peso && !italico; }
    bool operator==(const EstiloDeCodigo&) const = default;
};

// Class name ("keyword", "string", "root" for the whole text) -> style.
struct TemaCodigo {
    bool escuro = false;
    QHash<QString, EstiloDeCodigo> estilos;
    EstiloDeCodigo raiz() const { return estilos.value(QStringLiteral("root")); }
};

struct SpanDeCodigo {
    QString texto;
    // Empty for a span without class.
    EstiloDeCodigo estilo;
    QList<SpanDeCodigo> filhos;
};
using Spans = QList<SpanDeCodigo>;

// The code theme of a brightness: the same object on every call.
const TemaCodigo& temaCodigoLumora(bool escuro);

// The memo of highlighted texts, and the requests waiting for the worker; an answer that
// comes after the memo is gone is dropped.
class MemoriaDoRealce : public QObject {
    Q_OBJECT
public:
    // Texts in the memo, oldest first (by their code).
    QStringList codigos() const;

private:
    friend std::shared_ptr<const Spans> daMemoria(const QString&, const TemaCodigo&, const QString&,
                                                  MemoriaDoRealce&);
    friend void spansDeCodigo(const QString&, const TemaCodigo&, const QString&, QObject*,
                              std::function<void(std::shared_ptr<const Spans>)>, MotorJs&, MemoriaDoRealce&);
    void _guardar(const QString& k, const QString& codigo, std::shared_ptr<const Spans> spans);

    // Key -> spans, and the keys from oldest to newest use.
    QHash<QString, std::shared_ptr<const Spans>> _entradas;
    QStringList _ordem;
    QHash<QString, QString> _codigos;
    // Requests waiting for the worker, by key.
    QHash<QString, QList<std::pair<QPointer<QObject>, std::function<void(std::shared_ptr<const Spans>)>>>>
        _esperando;
};

// The highlighter's nodes (a JSON array of texts and {c: classes, f: children}) as spans.
Spans spansDeNos(const Json& nos, const TemaCodigo& tema);

// The spans of a text when `memoria` has them (which makes them the newest), else none.
std::shared_ptr<const Spans> daMemoria(const QString& linguagem, const TemaCodigo& tema, const QString& codigo,
                                       MemoriaDoRealce& memoria = servicos_ui::memoriaDoRealce());

// Highlights `codigo` as `linguagem` under `tema`. `resposta` runs with the spans (at once
// when memoised, else on the interface thread once the worker answers), unless `contexto`
// is gone by then. A language the highlighter does not know, or any failure, gives one
// plain span holding the whole text, memoised like any result. The highlighter runs in `motor`;
// the memo is `memoria`.
void spansDeCodigo(const QString& linguagem, const TemaCodigo& tema, const QString& codigo, QObject* contexto,
                   std::function<void(std::shared_ptr<const Spans>)> resposta,
                   MotorJs& motor = servicos::motorJs(),
                   MemoriaDoRealce& memoria = servicos_ui::memoriaDoRealce());

// Highlights `codigo` as `spansDeCodigo` does, without the memo: for a text that will not be
// asked for again (the lines a growing block has so far). Nothing is converted when
// `contexto` is gone by the time the worker answers.
void spansDePassagem(const QString& linguagem, const TemaCodigo& tema, const QString& codigo,
                     QObject* contexto, std::function<void(std::shared_ptr<const Spans>)> resposta,
                     MotorJs& motor = servicos::motorJs());

// Rich text of the spans, for a text drawn in the theme's root colour.
QString htmlDosSpans(const Spans& spans);


} // namespace codigo_realce
