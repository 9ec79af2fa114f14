/*
 * Turns source text into styled spans by sending it to the JavaScript worker and mapping the class
 * names in its JSON answer to the styles of a light or dark theme. A request first looks in the
 * memo; on a miss it joins the queue for its key, and the first in that queue calls the worker.
 * The answer is converted once, stored, then handed to the whole queue. Texts above the size limit
 * take a path with no memo and no queue. Themes are held by address throughout, so a theme must
 * outlive the requests and memo entries made with it.
 */
#include "ui/mensagem/codigo_realce.h"

#include "core/js/motor_js.h"

#include <QCoreApplication>
#include <QPointer>

namespace codigo_realce {

namespace {

const QString recurso = QStringLiteral(":/js/realce.mjs");
const QString global = QStringLiteral("LumoraRealce");

// Colours are 0xAARRGGBB and the alpha byte is kept, so each value needs its leading FF to be
// opaque. Weight and italics left out stay unset, which is different from 400 or false: unset lets
// the enclosing span decide.
EstiloDeCodigo cor(QRgb c, std::optional<int> peso = std::nullopt,
                   std::optional<bool> italico = std::nullopt) {
    EstiloDeCodigo e;
    e.cor = QColor::fromRgba(c);
    e.peso = peso;
    e.italico = italico;
    return e;
}

// The library's stock themes: Atom One Dark and GitHub, class by class.
QHash<QString, EstiloDeCodigo> temaDeEstoque(bool escuro) {
    QHash<QString, EstiloDeCodigo> t;
    const auto varios = [&t](std::initializer_list<const char*> classes, const EstiloDeCodigo& e) {
        for (const char* c : classes)
            t.insert(QString::fromLatin1(c), e);
    };
    if (escuro) {
        EstiloDeCodigo raiz = cor(0xFFABB2BF);
        raiz.fundo = QColor::fromRgba(0xFF282C34);
        t.insert(QStringLiteral("root"), raiz);
        varios({"comment", "quote"}, cor(0xFF5C6370, std::nullopt, true));
        varios({"doctag", "keyword", "formula"}, cor(0xFFC678DD));
        varios({"section", "name", "selector-tag", "deletion", "subst"}, cor(0xFFE06C75));
        varios({"literal"}, cor(0xFF56B6C2));
        varios({"string", "regexp", "addition", "attribute", "meta-string"}, cor(0xFF98C379));
        varios({"built_in"}, cor(0xFFE6C07B));
        varios({"attr", "variable", "template-variable", "type", "selector-class", "selector-attr",
                "selector-pseudo", "number"},
               cor(0xFFD19A66));
        varios({"symbol", "bullet", "link", "meta", "selector-id", "title"}, cor(0xFF61AEEE));
    } else {
        EstiloDeCodigo raiz = cor(0xFF333333);
        raiz.fundo = QColor::fromRgba(0xFFF8F8F8);
        t.insert(QStringLiteral("root"), raiz);
        varios({"comment", "quote"}, cor(0xFF999988, std::nullopt, true));
        varios({"keyword", "selector-tag"}, cor(0xFF333333, 700));
        // Sets 400 outright, so code substituted inside a bold span goes back to normal weight
        // instead of inheriting the bold.
        varios({"subst"}, cor(0xFF333333, 400));
        varios({"number", "literal", "variable", "template-variable"}, cor(0xFF008080));
        varios({"string", "doctag"}, cor(0xFFDD1144));
        varios({"title", "section", "selector-id"}, cor(0xFF990000, 700));
        varios({"type"}, cor(0xFF445588, 700));
        varios({"tag", "name", "attribute"}, cor(0xFF000080, 400));
        varios({"regexp", "link"}, cor(0xFF009926));
        varios({"symbol", "bullet"}, cor(0xFF990073));
        varios({"built_in", "builtin-name"}, cor(0xFF0086B3));
        varios({"meta"}, cor(0xFF999999, 700));
        // These two have a background and no colour, so the text on it keeps the colour of the
        // span around it.
        EstiloDeCodigo apagado, somado;
        apagado.fundo = QColor::fromRgba(0xFFFFDDDD);
        somado.fundo = QColor::fromRgba(0xFFDDFFDD);
        t.insert(QStringLiteral("deletion"), apagado);
        t.insert(QStringLiteral("addition"), somado);
    }
    EstiloDeCodigo enfase, forte;
    enfase.italico = true;
    forte.peso = 700;
    t.insert(QStringLiteral("emphasis"), enfase);
    t.insert(QStringLiteral("strong"), forte);
    return t;
}

// Each entry of the table replaces the whole stock style and is not merged with it. In the light
// theme "title" goes from 990000 at weight 700 to 8250DF with no weight, so it is no longer bold.
// Classes missing from the table, such as "symbol", keep their stock style.
TemaCodigo montarTemaCodigoLumora(bool escuro) {
    TemaCodigo t;
    t.escuro = escuro;
    t.estilos = temaDeEstoque(escuro);
    struct Troca {
        const char* classe;
        QRgb escuro, claro;
        std::optional<int> peso;
        std::optional<bool> italico;
    };
    static const Troca trocas[] = {
        {"comment", 0xFF7F8C8D, 0xFF6E7781, std::nullopt, true},
        {"quote", 0xFF7F8C8D, 0xFF6E7781, std::nullopt, true},
        {"keyword", 0xFFC792EA, 0xFFCF222E, 600, std::nullopt},
        {"tag", 0xFF89DDFF, 0xFF0550AE, std::nullopt, std::nullopt},
        {"name", 0xFF82AAFF, 0xFF0550AE, std::nullopt, std::nullopt},
        {"attr", 0xFFFFCB6B, 0xFF953800, std::nullopt, std::nullopt},
        {"attribute", 0xFFFFCB6B, 0xFF953800, std::nullopt, std::nullopt},
        {"string", 0xFFC3E88D, 0xFF0A3069, std::nullopt, std::nullopt},
        {"number", 0xFFF78C6C, 0xFF8250DF, std::nullopt, std::nullopt},
        {"literal", 0xFFF78C6C, 0xFF8250DF, std::nullopt, std::nullopt},
        {"title", 0xFF82AAFF, 0xFF8250DF, std::nullopt, std::nullopt},
        {"built_in", 0xFF89DDFF, 0xFF0550AE, std::nullopt, std::nullopt},
        {"meta", 0xFFB2CCD6, 0xFF57606A, std::nullopt, std::nullopt},
    };
    for (const Troca& x : trocas)
        t.estilos.insert(QString::fromLatin1(x.classe), cor(escuro ? x.escuro : x.claro, x.peso, x.italico));
    EstiloDeCodigo raiz = cor(escuro ? 0xFFD7DAE0 : 0xFF24292F);
    raiz.fundo = QColor::fromRgba(escuro ? 0xFF17191F : 0xFFFBFCFE);
    t.estilos.insert(QStringLiteral("root"), raiz);
    return t;
}

// The text itself is part of the key: two texts never share an entry.
QString chave(const QString& linguagem, const TemaCodigo& tema, const QString& codigo) {
    // The theme enters by its address, not its contents: changing a theme in place would leave
    // results made with the old styles under the same key. Theme at 7f10, language "cpp" and text
    // "int x;" give "7f10|cpp|int x;".
    return QString::number(quintptr(&tema), 16) + u'|' + linguagem + u'|' + codigo;
}

std::shared_ptr<const Spans> simples(const QString& codigo) {
    return std::make_shared<const Spans>(Spans{SpanDeCodigo{codigo, {}, {}}});
}

// A failed call, an answer that is not an array and an exception while reading or converting all
// end in the plain span, so callers get the text back uncoloured and need no error path. An empty
// array is not a failure: it gives an empty list.
std::shared_ptr<const Spans> doResultado(const ResultadoJs& r, const QString& codigo,
                                         const TemaCodigo& tema) {
    if (!r.ok) return simples(codigo);
    try {
        const Json nos = json::ler(r.valor.toUtf8());
        if (!nos.is_array()) return simples(codigo);
        return std::make_shared<const Spans>(spansDeNos(nos, tema));
    } catch (...) {
        return simples(codigo);
    }
}

// Receives the worker's answers; lives as long as the process.
QObject* receptor() {
    static QPointer<QObject> r;
    // The application owns the receiver, and the QPointer turns null if it is deleted, so a later
    // call makes a new one instead of using a dangling pointer. A parent and child must share a
    // thread, so this has to run on the application's.
    if (!r) r = new QObject(QCoreApplication::instance());
    return r;
}

SpanDeCodigo converter(const Json& no, const TemaCodigo& tema) {
    SpanDeCodigo s;
    if (no.is_string()) {
        s.texto = QString::fromStdString(no.get<std::string>());
        return s;
    }
    // A node that is neither text nor object, such as a number or null, becomes an empty span and
    // its siblings are still converted.
    if (!no.is_object()) return s;
    if (const auto c = no.find("c"); c != no.end() && c->is_string()) {
        const QString classes = QString::fromStdString(c->get<std::string>());
        std::optional<EstiloDeCodigo> estilo;
        // Compiled once: an answer holds a node with classes per token.
        static const QRegularExpression espacos(QStringLiteral("\\s+"));
        // Classes apply from left to right, later ones winning field by field, and those unknown
        // to the theme are skipped. With "keyword strong" in the dark theme, the colour C792EA
        // stays while the weight goes from 600 to 700.
        for (const QString& parte : classes.split(espacos, Qt::SkipEmptyParts)) {
            const auto it = tema.estilos.constFind(parte);
            if (it == tema.estilos.cend()) continue;
            estilo = estilo ? estilo->mesclado(*it) : *it;
        }
        if (estilo) s.estilo = *estilo;
    }
    if (const auto f = no.find("f"); f != no.end() && f->is_array())
        for (const Json& filho : *f)
            s.filhos.append(converter(filho, tema));
    return s;
}

// Children are written inside their parent's tag, which is how fields they leave unset come from
// it. A span with an empty style adds no tag of its own.
void html(const SpanDeCodigo& s, QString& r) {
    QString estilo;
    if (s.estilo.cor) estilo += u"color:"_qs + s.estilo.cor->name(QColor::HexRgb) + u';';
    if (s.estilo.fundo) estilo += u"background-color:"_qs + s.estilo.fundo->name(QColor::HexRgb) + u';';
    if (s.estilo.peso) estilo += u"font-weight:"_qs + QString::number(*s.estilo.peso) + u';';
    if (s.estilo.italico) estilo += *s.estilo.italico ? u"font-style:italic;"_qs : u"font-style:normal;"_qs;
    if (!estilo.isEmpty()) r += u"<span style=\""_qs + estilo + u"\">"_qs;
    // Escaped because code is full of angle brackets and ampersands, which would otherwise be read
    // as markup.
    r += s.texto.toHtmlEscaped();
    for (const SpanDeCodigo& f : s.filhos)
        html(f, r);
    if (!estilo.isEmpty()) r += u"</span>"_qs;
}

} // namespace

EstiloDeCodigo EstiloDeCodigo::mesclado(const EstiloDeCodigo& depois) const {
    // The tests ask whether a field is set, not what it holds: an italico set to false still
    // replaces true.
    EstiloDeCodigo r = *this;
    if (depois.cor) r.cor = depois.cor;
    if (depois.fundo) r.fundo = depois.fundo;
    if (depois.peso) r.peso = depois.peso;
    if (depois.italico) r.italico = depois.italico;
    return r;
}

const TemaCodigo& temaCodigoLumora(bool escuro) {
    // Both themes are built on the first call and stay at fixed addresses, which the memo keys and
    // the pending requests rely on.
    static const TemaCodigo claro = montarTemaCodigoLumora(false);
    static const TemaCodigo noEscuro = montarTemaCodigoLumora(true);
    return escuro ? noEscuro : claro;
}

Spans spansDeNos(const Json& nos, const TemaCodigo& tema) {
    Spans r;
    if (!nos.is_array()) return r;
    for (const Json& no : nos)
        r.append(converter(no, tema));
    return r;
}

void MemoriaDoRealce::_guardar(const QString& k, const QString& codigo, std::shared_ptr<const Spans> spans) {
    _entradas.insert(k, std::move(spans));
    // Removing the key before appending it keeps it in the order once, even when stored again. At
    // 97 keys the first is dropped from all three containers; the one just stored is last, so it
    // stays.
    _ordem.removeOne(k);
    _ordem.append(k);
    _codigos.insert(k, codigo);
    while (_ordem.size() > limiteDaMemoria) {
        const QString velha = _ordem.takeFirst();
        _entradas.remove(velha);
        _codigos.remove(velha);
    }
}

QStringList MemoriaDoRealce::codigos() const {
    QStringList r;
    for (const QString& k : _ordem)
        r.append(_codigos.value(k));
    return r;
}

std::shared_ptr<const Spans> daMemoria(const QString& linguagem, const TemaCodigo& tema, const QString& codigo,
                                       MemoriaDoRealce& m) {
    // Tested before the key is built, since that would copy the long text. A text of exactly 65536
    // characters is still looked up.
    if (codigo.size() > maiorTextoMemorizado) return nullptr;
    const QString k = chave(linguagem, tema, codigo);
    const auto it = m._entradas.constFind(k);
    if (it == m._entradas.cend()) return nullptr;
    m._ordem.removeOne(k);
    m._ordem.append(k);
    return *it;
}

void spansDeCodigo(const QString& linguagem, const TemaCodigo& tema, const QString& codigo, QObject* contexto,
                   std::function<void(std::shared_ptr<const Spans>)> resposta, MotorJs& motor,
                   MemoriaDoRealce& memoria) {
    if (codigo.size() > maiorTextoMemorizado) {
        spansDePassagem(linguagem, tema, codigo, contexto, std::move(resposta), motor);
        return;
    }
    if (auto achado = daMemoria(linguagem, tema, codigo, memoria)) {
        // Runs before this function returns and without looking at contexto, so the caller must be
        // ready to be answered inside its own call.
        if (resposta) resposta(std::move(achado));
        return;
    }
    const QString k = chave(linguagem, tema, codigo);
    // One request to the worker per text, however many blocks wait for it.
    auto& fila = memoria._esperando[k];
    fila.append({QPointer<QObject>(contexto), std::move(resposta)});
    // Above one, a request for this key is already on its way and its answer will serve this
    // caller too: three blocks with the same text make one call and get three answers.
    if (fila.size() > 1) return;
    const TemaCodigo* t = &tema;
    MemoriaDoRealce* m = &memoria;
    motor.chamar(recurso, global, QStringLiteral("arvore"), {codigo, linguagem}, m,
                 [t, k, codigo, m](ResultadoJs r) {
                     auto spans = doResultado(r, codigo, *t);
                     m->_guardar(k, codigo, spans);
                     // The queue is taken out after the result is stored and before any callback
                     // runs. A callback that asks for the same text again then finds it in the
                     // memo, and cannot alter the list being walked.
                     const auto esperando = m->_esperando.take(k);
                     // Each context is checked at its turn, as an earlier callback may have
                     // destroyed a later one. A null contexto counts as gone, so it gets no answer
                     // here.
                     for (const auto& [contexto, cb] : esperando)
                         if (contexto && cb) cb(spans);
                 });
}

void spansDePassagem(const QString& linguagem, const TemaCodigo& tema, const QString& codigo,
                     QObject* contexto, std::function<void(std::shared_ptr<const Spans>)> resposta,
                     MotorJs& motor) {
    const TemaCodigo* t = &tema;
    QPointer<QObject> quem(contexto);
    // The receiver is the long-lived object and contexto is checked in the callback instead,
    // before the conversion. Equal requests are not joined: each one calls the worker.
    motor.chamar(recurso, global, QStringLiteral("arvore"), {codigo, linguagem}, receptor(),
                 [t, codigo, quem, resposta = std::move(resposta)](ResultadoJs r) {
                     if (quem && resposta) resposta(doResultado(r, codigo, *t));
                 });
}

QString htmlDosSpans(const Spans& spans) {
    QString r;
    for (const SpanDeCodigo& s : spans)
        html(s, r);
    return r;
}

} // namespace codigo_realce
