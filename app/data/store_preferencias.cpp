/*
 * Keeps a JSON file as a typed map in memory: abrir fills the map, the reads answer from it
 * without waiting, and each write to disk serialises it whole. gravar and remover change the map,
 * raise _versao and wait for _persistir with that number. _persistir lets one write at a time
 * through and compares its number with _versaoGravada, so a single write can satisfy several
 * callers. Its coroutines resume on the store's thread, while the disk work goes to a worker.
 */
#include "data/store_preferencias.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/depuracao.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/nucleo/trabalho.h"

#include <QCoro/QCoroTimer>
#include <QFile>
#include <QPointer>

#include <cerrno>
#include <chrono>
#include <cmath>

namespace {
constexpr qint64 kTetoDasPreferencias = 4 << 20;
} // namespace

QCoro::Task<std::unique_ptr<Preferencias>> Preferencias::abrir(QString caminho) {
    std::unique_ptr<Preferencias> p(new Preferencias(caminho));
    QFile arquivo(caminho);
    if (!arquivo.exists()) co_return p;
    if (!arquivo.open(QIODevice::ReadOnly)) {
        throw ErroDeArquivo(QStringLiteral("Cannot open file: ") + arquivo.errorString(), caminho, errno);
    }
    // The preferences are a small object of this program's; a file past the ceiling is kept
    // aside as an unreadable one.
    std::optional<Json> lido;
    // A file past the ceiling leaves `lido` empty and so takes the same path as undecodable text.
    // Other read errors are not caught here and fail the opening.
    try {
        lido = json::tentarLer(nucleo::lerDispositivo(arquivo, kTetoDasPreferencias, caminho));
    } catch (const nucleo::LeituraExcedida&) {
    }
    arquivo.close();
    if (!lido || !lido->is_object()) {
        const QString copia = co_await ArquivoAtomico::preservarInvalido(caminho);
        depuracao::escrever(
            QStringLiteral("[preferencias] arquivo ilegivel; comecei vazio e guardei a copia em ") + copia);
        co_return p;
    }
    for (const auto& [chave, v] : lido->items()) {
        const QString k = QString::fromStdString(chave);
        if (v.is_boolean()) {
            p->_valores[k] = v.get<bool>();
        } else if (v.is_number_integer()) {
            p->_valores[k] = v.get<qint64>();
        } else if (v.is_number_unsigned()) {
            // Only a value written by hand can be this large; keep it readable.
            const quint64 u = v.get<quint64>();
            p->_valores[k] = u > quint64(std::numeric_limits<qint64>::max())
                                 ? std::numeric_limits<qint64>::max()
                                 : qint64(u);
        } else if (v.is_number_float()) {
            p->_valores[k] = v.get<double>();
        } else if (v.is_string()) {
            p->_valores[k] = json::qs(v);
        } else if (v.is_array() &&
                   std::all_of(v.begin(), v.end(), [](const Json& i) { return i.is_string(); })) {
            // An empty array also passes the test and becomes an empty list; a single item that is
            // not a text sends the whole array to the branch below.
            QStringList lista;
            for (const Json& i : v)
                lista << json::qs(i);
            p->_valores[k] = lista;
        } else {
            // The value does not enter the map, and the map is what gets written, so the next
            // write leaves this key out of the file.
            depuracao::escrever(QStringLiteral("[preferencias] ignorei o valor de outro tipo em ") + k);
        }
    }
    co_return p;
}

// Points into the map: valid until the key is removed or the store dies, and a later gravar of the
// same key changes the value behind it.
const ValorDePreferencia* Preferencias::valor(const QString& chave) const {
    auto it = _valores.find(chave);
    return it == _valores.end() ? nullptr : &it->second;
}

namespace {
template <typename T> std::optional<T> comoTipo(const ValorDePreferencia* v) {
    if (!v) return std::nullopt;
    // No conversion between types: an integer 1 read with lerDouble gives none, not 1.0.
    if (const T* t = std::get_if<T>(v)) return *t;
    return std::nullopt;
}

Json paraJson(const ValorDePreferencia& v) {
    return std::visit(
        [](const auto& x) -> Json {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, QString>) {
                return json::js(x);
            } else if constexpr (std::is_same_v<T, QStringList>) {
                Json lista = Json::array();
                for (const QString& s : x)
                    lista.push_back(json::js(s));
                return lista;
            } else {
                return Json(x);
            }
        },
        v);
}
} // namespace

std::optional<bool> Preferencias::lerBool(const QString& chave) const {
    return comoTipo<bool>(valor(chave));
}
std::optional<qint64> Preferencias::lerInteiro(const QString& chave) const {
    return comoTipo<qint64>(valor(chave));
}
std::optional<double> Preferencias::lerDouble(const QString& chave) const {
    return comoTipo<double>(valor(chave));
}
std::optional<QString> Preferencias::lerTexto(const QString& chave) const {
    return comoTipo<QString>(valor(chave));
}
std::optional<QStringList> Preferencias::lerLista(const QString& chave) const {
    return comoTipo<QStringList>(valor(chave));
}

QStringList Preferencias::chaves() const {
    QStringList r;
    r.reserve(qsizetype(_valores.size()));
    for (const auto& [k, v] : _valores)
        r << k;
    return r;
}

Json Preferencias::retrato() const {
    Json r = Json::object();
    for (const auto& [k, v] : _valores)
        r[json::utf8(k)] = paraJson(v);
    return r;
}

QByteArray Preferencias::_serializar() const {
    return json::bytes(retrato());
}

QCoro::Task<bool> Preferencias::gravar(QString chave, ValorDePreferencia valor) {
    // JSON has no form for NaN or infinity. Refused before the map changes, so the earlier value
    // stays.
    if (const double* d = std::get_if<double>(&valor); d && !std::isfinite(*d)) co_return false;
    _valores[chave] = std::move(valor);
    co_return co_await _persistir(++_versao);
}

QCoro::Task<bool> Preferencias::remover(QString chave) {
    // Removing a missing key changes nothing, so it succeeds without a write.
    if (_valores.erase(chave) == 0) co_return true;
    co_return co_await _persistir(++_versao);
}

namespace {
int gravacoes = 0;
// Counts one write from its start until its frame ends, however it ends.
struct GravacaoEmCurso {
    GravacaoEmCurso() { ++gravacoes; }
    ~GravacaoEmCurso() { --gravacoes; }
    GravacaoEmCurso(const GravacaoEmCurso&) = delete;
    GravacaoEmCurso& operator=(const GravacaoEmCurso&) = delete;
};
} // namespace

int Preferencias::gravacoesEmCurso() {
    return gravacoes;
}

QCoro::Task<bool> Preferencias::_persistir(quint64 versao) {
    using namespace std::chrono_literals;
    const GravacaoEmCurso emCurso;
    // The store may be destroyed during any of the waits below; this pointer then turns null and
    // is checked before members are used again.
    QPointer<Preferencias> eu(this);
    // Let every change of this turn join one write.
    co_await QCoro::sleepFor(0ms);
    while (eu && (eu->_gravando || eu->_retidasParaTeste))
        co_await QCoro::sleepFor(1ms);
    if (!eu) co_return false;
    // Three changes in one turn wait with versions 1, 2 and 3. The first to pass writes the map as
    // it stands, version 3, and the other two return true here. After a failed write
    // _versaoGravada has not moved, so each of them tries again.
    if (_versaoGravada >= versao) co_return true;

    // No suspension lies between the end of the loop above and this line, so two writes cannot
    // both get through.
    _gravando = true;
    ++_gravacoesDoArquivo;
    // Taken in the same stretch as the serialised bytes, so it names exactly what they contain;
    // changes made during the write get a higher version and a write of their own.
    const quint64 alvo = _versao;
    bool ok = true;
    try {
        // On a worker: the write flushes the file and its folder, which on a busy disk holds
        // for as long as the disk takes. One write at a time (above), so none overtakes another.
        co_await nucleo::executar([caminho = _caminho, bytes = _serializar()](nucleo::Andamento&) {
            ArquivoAtomico::gravarBytesAgora(caminho, bytes, 0600);
        });
    } catch (...) {
        ok = false;
        depuracao::escrever(QStringLiteral("[preferencias] nao gravei: ") +
                            depuracao::textoDoErro(std::current_exception()));
    }
    if (!eu) co_return ok;
    // Cleared after a failure too, or the waiting writes would loop forever.
    _gravando = false;
    if (ok) _versaoGravada = std::max(_versaoGravada, alvo);
    co_return ok;
}
