/*
 * Stores each logbook as a JSON file that an append reads, changes and rewrites whole. The whole
 * cycle runs as one step of the serial queue, and a read first queues an empty step so that it
 * comes after earlier appends. New entries are trimmed on the way in, and the oldest ones beyond
 * the limit are folded into the running summary, which loses its oldest text first.
 */
#include "sinapses/diario.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/erros.h"
#include "core/nucleo/leitura_limitada.h"
#include "plataforma/pastas.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kTetoDoDiario = 8 << 20;

// The digest as 64 lowercase hex digits, so an id of any length or with path characters becomes
// one plain folder or file name.
QString sha256(const QString& texto) {
    return QString::fromLatin1(QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The last `maximo` code points.
QString finalDe(const QString& texto, int maximo) {
    // Counting in UCS-4 keeps characters outside the BMP whole; cutting the UTF-16 string could
    // split a surrogate pair.
    const QList<uint> pontos = texto.toUcs4();
    if (pontos.size() <= maximo) return texto;
    const QList<uint> fim = pontos.mid(pontos.size() - maximo);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(fim.constData()), fim.size());
}

// An absent key gives an empty string, and a present value of another type goes through
// json::formaDeTexto instead of being dropped.
QString textoDe(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

} // namespace

namespace diario {

QString apararDiario(const QString& texto, int maximo) {
    const QList<uint> pontos = texto.toUcs4();
    if (pontos.size() <= maximo) return texto;
    const QList<uint> inicio = pontos.first(maximo);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(inicio.constData()), inicio.size());
}

} // namespace diario

Json EntradaDoDiario::toJson() const {
    return Json{
        {"id", json::js(id)},           {"quando", json::js(quando)},     {"resumo", json::js(resumo)},
        {"proximo", json::js(proximo)}, {"objetivo", json::js(objetivo)}, {"concluida", concluida}};
}

// A value that is not an object becomes an entry with default fields, so one odd item does not
// fail the whole logbook.
EntradaDoDiario EntradaDoDiario::deJson(const Json& objeto) {
    EntradaDoDiario e;
    if (!objeto.is_object()) return e;
    e.id = textoDe(objeto, "id");
    e.quando = textoDe(objeto, "quando");
    e.resumo = textoDe(objeto, "resumo");
    e.proximo = textoDe(objeto, "proximo");
    // Unlike the fields above, only a real string counts here: null or a number leaves the
    // objective empty.
    const auto o = objeto.find("objetivo");
    e.objetivo = o != objeto.end() && o->is_string() ? json::qs(*o) : QString();
    const auto c = objeto.find("concluida");
    e.concluida = c != objeto.end() && c->is_boolean() && c->get<bool>();
    return e;
}

QString CadernoDaSinapse::checkpoint() const {
    QStringList partes;
    if (!resumo.isEmpty()) partes << resumo;
    for (const EntradaDoDiario& e : entradas)
        partes << e.quando + u": "_s + e.resumo + u"\nPróximo passo: "_s + e.proximo;
    return partes.join(u"\n\n"_s);
}

QString DiarioDeBordo::caminho(const QString& contaId, const QString& sinapseId) {
    // Checked before hashing, because the digest of an empty account would look like any other
    // folder name.
    if (contaId.isEmpty()) throw ErroDeEstado(u"diary_account_required"_s);
    return QDir(pastas::suporteDoApp())
        .filePath(u"sinapses-diario/"_s + sha256(contaId) + u"/"_s + sha256(sinapseId) + u".json"_s);
}

CadernoDaSinapse DiarioDeBordo::_lerAgora(const QString& caminho) {
    CadernoDaSinapse c;
    QFile f(caminho);
    // Only a missing file counts as an empty logbook. One that exists but cannot be opened throws,
    // which also stops an append from replacing it with a nearly empty one.
    if (!f.exists()) return c;
    if (!f.open(QIODevice::ReadOnly)) throw ErroDeEstado(u"não consegui ler "_s + caminho);
    // The diary is this program's own JSON; past the ceiling it is refused, never cut.
    const Json topo = json::ler(nucleo::lerDispositivo(f, kTetoDoDiario, caminho));
    if (!topo.is_object()) throw json::ErroDeFormato("o diário não é um objeto");
    c.resumo = textoDe(topo, "resumo");
    const auto it = topo.find("entradas");
    if (it != topo.end() && it->is_array())
        for (const Json& e : *it)
            c.entradas << EntradaDoDiario::deJson(e);
    return c;
}

QCoro::Task<> DiarioDeBordo::anexar(QString contaId, QString sinapseId, EntradaDoDiario entrada) {
    const QString arquivo = caminho(contaId, sinapseId);
    // The captures live in the function object and not in the coroutine's frame, so that object
    // must outlive the step; it is moved into the queue below.
    std::function<QCoro::Task<>()> passo = [arquivo, entrada]() -> QCoro::Task<> {
        // Read inside the step: read before queueing, two appends could start from the same
        // contents and the second would erase the first's entry.
        CadernoDaSinapse c = _lerAgora(arquivo);
        for (const EntradaDoDiario& e : std::as_const(c.entradas))
            if (e.id == entrada.id) co_return;
        EntradaDoDiario nova = entrada;
        nova.resumo = diario::apararDiario(nova.resumo, diario::kTextoDaEntrada);
        nova.proximo = diario::apararDiario(nova.proximo, diario::kTextoDaEntrada);
        c.entradas << nova;
        // With 12 entries stored, the new one makes 13 and one is folded; a file that held more is
        // brought down to 12 in the same pass.
        while (c.entradas.size() > diario::kEntradas) {
            const EntradaDoDiario velha = c.entradas.takeFirst();
            // Trimming removes the newline that would lead the text while the summary is still
            // empty.
            const QString dobrado = QString(c.resumo + u"\n"_s + velha.quando + u": "_s + velha.resumo +
                                            u" ("_s + velha.proximo + u")"_s)
                                        .trimmed();
            c.resumo = finalDe(dobrado, diario::kResumo);
        }
        Json lista = Json::array();
        for (const EntradaDoDiario& e : std::as_const(c.entradas))
            lista.push_back(e.toJson());
        const Json topo{{"resumo", json::js(c.resumo)}, {"entradas", std::move(lista)}};
        QDir().mkpath(QFileInfo(arquivo).absolutePath());
        co_await ArquivoAtomico::gravarBytes(arquivo, json::bytes(topo));
    };
    co_await _gravacao.executar<void>(std::move(passo));
}

QCoro::Task<CadernoDaSinapse> DiarioDeBordo::ler(QString contaId, QString sinapseId) {
    const QString arquivo = caminho(contaId, sinapseId);
    // Behind the appends already asked for, without holding later ones back for long.
    std::function<QCoro::Task<>()> nada = []() -> QCoro::Task<> { co_return; };
    co_await _gravacao.executar<void>(std::move(nada));
    co_return _lerAgora(arquivo);
}
