/*
 * Builds and compares the values that travel between a model's transport and its consumers: shared
 * JSON schemas, tool answers, server files and stream events. Each LlmEvent factory sets the kind
 * and fills just the fields that belong to it, so a reader must look at the kind before the
 * fields. One table translates kinds to text and back, which keeps both directions in agreement.
 */
#include "core/portas/transport_tipos.h"

EsquemaCompartilhado::EsquemaCompartilhado() : _json(vazio()) {}

EsquemaCompartilhado::EsquemaCompartilhado(Json json) : _json(std::make_shared<const Json>(std::move(json))) {}

// A null pointer is replaced by the shared empty object, so construction never leaves _json null
// and the comparisons below can dereference it unchecked.
EsquemaCompartilhado::EsquemaCompartilhado(std::shared_ptr<const Json> json)
    : _json(json ? std::move(json) : vazio()) {}

const std::shared_ptr<const Json>& EsquemaCompartilhado::vazio() {
    // One immutable object serves all the empty schemas; being created on first use, it is ready
    // even for a schema built during static initialisation.
    static const std::shared_ptr<const Json> objeto = std::make_shared<const Json>(Json::object());
    return objeto;
}

bool operator==(const EsquemaCompartilhado& a, const EsquemaCompartilhado& b) {
    // Copies that share the same object are equal at once; the member-by-member comparison runs
    // only for separate objects.
    return a._json == b._json || *a._json == *b._json;
}

bool operator==(const EsquemaCompartilhado& a, const Json& b) { return *a._json == b; }

// Works on a copy and leaves this answer as it was. The line break is added even when saida is
// empty, giving "\nnota".
RespostaFerramenta RespostaFerramenta::comNota(const QString& nota) const {
    RespostaFerramenta r = *this;
    r.saida = saida + u"\n" + nota;
    return r;
}

// The text takes the place of the images, so a model that cannot see them still learns that
// something was left out. The original keeps its images.
RespostaFerramenta RespostaFerramenta::semImagens() const {
    RespostaFerramenta r = *this;
    r.saida = saida + u"\n" + u"[a imagem não foi enviada: este modelo não enxerga imagens]";
    r.imagens.clear();
    return r;
}

std::optional<ArquivoDoServidor> ArquivoDoServidor::deJson(const Json& v) {
    if (!v.is_object()) return std::nullopt;
    auto ler = [&](const char* chave) {
        const Json* c = json::campo(v, chave);
        // A missing member reads as empty text, the same as a blank one, so the check below
        // handles both.
        return c ? json::formaDeTexto(*c).trimmed() : QString();
    };
    ArquivoDoServidor a{ler("nome"), ler("url"), ler("detalhe")};
    if (a.nome.isEmpty() || !a.url.startsWith(u"https://")) return std::nullopt;
    return a;
}

namespace {

struct TextoDoTipo {
    TipoDeEvento tipo;
    const char16_t* texto;
};

// The kinds' texts as tests, logs and recorded streams spell them.
constexpr TextoDoTipo textosDosTipos[] = {
    {TipoDeEvento::delta, u"delta"},
    {TipoDeEvento::raciocinio, u"reasoning"},
    {TipoDeEvento::ferramentas, u"ferramentas"},
    {TipoDeEvento::escrevendo, u"escrevendo"},
    {TipoDeEvento::acao, u"acao"},
    {TipoDeEvento::retirarTexto, u"retirar_texto"},
    {TipoDeEvento::geracao, u"generation"},
    {TipoDeEvento::fontes, u"sources"},
    {TipoDeEvento::modeloReal, u"modelo_real"},
    {TipoDeEvento::videoDoServidor, u"video_do_servidor"},
    {TipoDeEvento::arquivosDoServidor, u"arquivos_do_servidor"},
    {TipoDeEvento::imagemDoServidor, u"imagem_do_servidor"},
    {TipoDeEvento::metadadosRemotos, u"metadados_remotos"},
    {TipoDeEvento::erro, u"error"},
    {TipoDeEvento::fim, u"done"},
};

} // namespace

// A kind without a row in the table gives an empty text, so a new TipoDeEvento needs its row
// there.
QString textoDoTipo(TipoDeEvento tipo) {
    for (const TextoDoTipo& t : textosDosTipos)
        if (t.tipo == tipo) return QString::fromUtf16(t.texto);
    return {};
}

// The match is exact and case-sensitive: "done" gives fim, "Done" gives none.
std::optional<TipoDeEvento> tipoDoTexto(QStringView texto) {
    for (const TextoDoTipo& t : textosDosTipos)
        if (texto == QStringView(t.texto)) return t.tipo;
    return std::nullopt;
}

LlmEvent LlmEvent::delta(const QString& texto) {
    LlmEvent e(TipoDeEvento::delta);
    e.text = texto;
    return e;
}

// Reasoning goes into its own field and leaves text empty, so a consumer that gathers text does
// not mix it into the answer.
LlmEvent LlmEvent::reasoning(const QString& texto) {
    LlmEvent e(TipoDeEvento::raciocinio);
    e.raciocinio = texto;
    return e;
}

LlmEvent LlmEvent::ferramentas(QList<PedidoFerramenta> pedidos, QList<Json> blocos) {
    LlmEvent e(TipoDeEvento::ferramentas);
    e.pedidos = std::move(pedidos);
    e.blocos = std::move(blocos);
    return e;
}

// The file name travels in text, the field delta uses for answer text; only the kind tells them
// apart.
LlmEvent LlmEvent::escrevendo(const QString& arquivo, const QString& ferramenta, qint64 progresso) {
    LlmEvent e(TipoDeEvento::escrevendo);
    e.text = arquivo;
    e.ferramenta = ferramenta;
    e.progresso = progresso;
    return e;
}

LlmEvent LlmEvent::acao(RespostaFerramenta resposta) {
    LlmEvent e(TipoDeEvento::acao);
    e.resposta = std::move(resposta);
    return e;
}

LlmEvent LlmEvent::retirarTexto(qint64 quantos) {
    LlmEvent e(TipoDeEvento::retirarTexto);
    e.retirar = quantos;
    return e;
}

LlmEvent LlmEvent::geracao(Json mapa) {
    LlmEvent e(TipoDeEvento::geracao);
    e.generation = std::move(mapa);
    return e;
}

LlmEvent LlmEvent::sources(QList<WebSource> fontes) {
    LlmEvent e(TipoDeEvento::fontes);
    e.fontes = std::move(fontes);
    return e;
}

// The model's name also travels in text, so it must not be appended to the answer.
LlmEvent LlmEvent::modeloReal(const QString& modelo) {
    LlmEvent e(TipoDeEvento::modeloReal);
    e.text = modelo;
    return e;
}

LlmEvent LlmEvent::videoDoServidorIniciado(Json mapa) {
    LlmEvent e(TipoDeEvento::videoDoServidor);
    e.video = std::move(mapa);
    return e;
}

LlmEvent LlmEvent::arquivosDoServidorProntos(QList<ArquivoDoServidor> arquivos) {
    LlmEvent e(TipoDeEvento::arquivosDoServidor);
    e.arquivos = std::move(arquivos);
    return e;
}

LlmEvent LlmEvent::imagemDoServidor(const QUrl& imagem, bool temModelo3d, std::optional<QUrl> abrir,
                                    bool sensivel) {
    LlmEvent e(TipoDeEvento::imagemDoServidor);
    e.imagem = imagem;
    e.temModelo3d = temModelo3d;
    e.abrir = std::move(abrir);
    e.sensivel = sensivel;
    return e;
}

// A duration that is not known stays none, distinct from a measured 0.
LlmEvent LlmEvent::metadadosRemotos(QList<AcaoDaIa> acoes, std::optional<qint64> duracaoMs,
                                    QStringList ferramentas) {
    LlmEvent e(TipoDeEvento::metadadosRemotos);
    e.acoesRemotas = std::move(acoes);
    e.duracaoMs = duracaoMs;
    e.ferramentasRemotas = std::move(ferramentas);
    return e;
}

// The failure is carried as an ordinary event, with its text in erro; nothing is thrown here.
LlmEvent LlmEvent::error(const QString& texto) {
    LlmEvent e(TipoDeEvento::erro);
    e.erro = texto;
    return e;
}

// Without usage figures the field stays none, which a reader can tell from an empty JSON object.
LlmEvent LlmEvent::done(std::optional<Json> usage, bool cortada) {
    LlmEvent e(TipoDeEvento::fim);
    e.usage = std::move(usage);
    e.cortada = cortada;
    return e;
}
