#include "core/tarefas/paralelas_execucao_unica.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/sinal_de_fim.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/permissoes/executor_channel.h"
#include "core/projetos/casa_lumora.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

QHash<QString, std::shared_ptr<SinalDeFim>> ExecucaoUnicaParalela::_filas;

namespace paralelas_execucao_unica {

Json limitarRespostaParalela(const Json& resposta) {
    if (json::bytes(resposta).size() <= kMaximoDaResposta) return resposta;
    Json limitada = Json::object();
    limitada["ok"] = false;
    limitada["error"] = "executor_result_too_large";
    const Json* op = json::campo(resposta, "operation");
    if (op && op->is_string()) limitada["operation"] = *op;
    return limitada;
}

QString chaveDoRecibo(const QString& dono, const QString& aparelho, const QString& pareamento,
                      const QString& pedidoId) {
    const Json identidade =
        Json::array({json::js(dono), json::js(aparelho), json::js(pareamento), json::js(pedidoId)});
    return QString::fromLatin1(
        QCryptographicHash::hash(json::bytes(identidade), QCryptographicHash::Sha256).toHex());
}

} // namespace paralelas_execucao_unica

namespace {

// A run's receipt is a small JSON file of ours.
constexpr qint64 kTetoDoRecibo = 1 << 20;

// The lock file held with an exclusive lock for as long as this value lives.
class TravaDoRecibo {
public:
    explicit TravaDoRecibo(const QString& caminho) {
        _fd = ::open(QFile::encodeName(caminho).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (_fd < 0)
            throw std::runtime_error("não abri a trava do recibo: " + std::string(std::strerror(errno)));
        if (::flock(_fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(_fd);
            _fd = -1;
            // Held by another process (or a lock the file system refuses): not run here.
            throw json::ErroDeFormato("executor_task_in_progress");
        }
    }
    ~TravaDoRecibo() {
        if (_fd >= 0) ::close(_fd);
    }
    TravaDoRecibo(const TravaDoRecibo&) = delete;
    TravaDoRecibo& operator=(const TravaDoRecibo&) = delete;

private:
    int _fd = -1;
};

QString textoDe(const Json& j, const char* chave) {
    const Json* v = json::campo(j, chave);
    return v && v->is_string() ? json::qs(*v) : QString();
}

} // namespace

ExecucaoUnicaParalela::ExecucaoUnicaParalela() : _pasta(CasaLumora::raiz() + u"/executor-receipts"_s) {}

QCoro::Task<Json> ExecucaoUnicaParalela::executar(Operacao operacao, QString aparelho, Conferir conferir,
                                                  QString dono, QString digest, QString pareamento,
                                                  QString chaveDoCanal, QString pedidoId) const {
    conferir();
    if (dono.isEmpty() || aparelho.isEmpty() || pareamento.isEmpty() || pedidoId.isEmpty() || digest.isEmpty())
        throw json::ErroDeFormato("invalid_executor_task");
    const QString chave = paralelas_execucao_unica::chaveDoRecibo(dono, aparelho, pareamento, pedidoId);
    const QString chaveDaFila = QFileInfo(_pasta).absoluteFilePath() + u'/' + chave;

    auto meu = std::make_shared<SinalDeFim>();
    const std::shared_ptr<SinalDeFim> anterior = _filas.value(chaveDaFila);
    _filas.insert(chaveDaFila, meu);
    if (anterior) co_await anterior->aguardar();

    std::exception_ptr falha;
    Json resposta;
    try {
        resposta = co_await _travado(std::move(operacao), conferir, chave, digest, chaveDoCanal);
    } catch (...) {
        falha = std::current_exception();
    }
    meu->completar();
    if (_filas.value(chaveDaFila) == meu) _filas.remove(chaveDaFila);
    if (falha) std::rethrow_exception(falha);
    co_return resposta;
}

QCoro::Task<Json> ExecucaoUnicaParalela::_travado(Operacao operacao, Conferir conferir, QString chave,
                                                  QString digest, QString chaveDoCanal) const {
    conferir();
    if (!QDir().mkpath(_pasta)) throw std::runtime_error("não criei a pasta dos recibos");
    conferir();
    const TravaDoRecibo trava(_pasta + u'/' + chave + u".lock"_s);
    conferir();

    const QString caminho = _pasta + u'/' + chave + u".json"_s;
    QFile arquivo(caminho);
    if (arquivo.exists()) {
        if (!arquivo.open(QIODevice::ReadOnly)) throw std::runtime_error("não li o recibo");
        const Json recibo = json::ler(nucleo::lerDispositivo(arquivo, kTetoDoRecibo, caminho));
        arquivo.close();
        conferir();
        if (recibo.is_object() && textoDe(recibo, "digest") == digest && textoDe(recibo, "state") == u"done") {
            const Json guardada =
                CanalExecutorCrypto::decifrar(textoDe(recibo, "nonce"), textoDe(recibo, "ciphertext"), chaveDoCanal);
            conferir();
            co_return guardada;
        }
        throw json::ErroDeFormato("previous_execution_uncertain");
    }

    Json iniciado = Json::object();
    iniciado["state"] = "started";
    iniciado["digest"] = json::js(digest);
    const QString textoIniciado = json::texto(iniciado);
    co_await ArquivoAtomico::gravarTexto(caminho, textoIniciado);
    conferir();
    const Json inteira = co_await operacao();
    const Json resposta = paralelas_execucao_unica::limitarRespostaParalela(inteira);
    conferir();
    const CaixaSelada selada = CanalExecutorCrypto::cifrar(resposta, chaveDoCanal);
    conferir();
    Json feito = Json::object();
    feito["state"] = "done";
    feito["digest"] = json::js(digest);
    feito["nonce"] = json::js(selada.nonce);
    feito["ciphertext"] = json::js(selada.ciphertext);
    const QString textoFeito = json::texto(feito);
    co_await ArquivoAtomico::gravarTexto(caminho, textoFeito);
    conferir();
    co_return resposta;
}

QCoro::Task<Json> DespachanteParalelasExecutor::atender(Json pedido) const {
    conferir();
    const PedidoParalelo p = PedidoParalelo::ler(pedido);
    if (p.escreve() && p.operacao() != u"parallel.git.abort") {
        co_await validarCanal();
        conferir();
    }
    co_await autorizarLeitura(p);
    conferir();
    if (p.escreve()) {
        const bool confirmado = co_await confirmar(p);
        conferir();
        if (!confirmado) throw json::ErroDeFormato("local_confirmation_required");
    }
    Json resposta = co_await executar(p);
    conferir();
    if (!resposta.is_object()) resposta = Json::object();
    resposta["operation"] = json::js(p.operacao());
    co_return resposta;
}
