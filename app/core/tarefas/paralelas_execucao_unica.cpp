#include "core/tarefas/paralelas_execucao_unica.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/sinal_de_fim.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/permissoes/executor_channel.h"
#include "core/projetos/casa_lumora.h"
#include "plataforma/pastas.h"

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
                                                  QString chaveDoCanal, QString pedidoId,
                                                  qint64 validoAte) const {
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
        resposta = co_await _travado(std::move(operacao), conferir, chave, digest, chaveDoCanal, validoAte);
    } catch (...) {
        falha = std::current_exception();
    }
    meu->completar();
    if (_filas.value(chaveDaFila) == meu) _filas.remove(chaveDaFila);
    if (falha) std::rethrow_exception(falha);
    co_return resposta;
}

QCoro::Task<Json> ExecucaoUnicaParalela::_travado(Operacao operacao, Conferir conferir, QString chave,
                                                  QString digest, QString chaveDoCanal,
                                                  qint64 validoAte) const {
    conferir();
    // The receipts name the person's requests and seal their answers: this user's alone.
    pastas::tornarPrivada(_pasta);
    if (!QFileInfo(_pasta).isDir()) throw std::runtime_error("não criei a pasta dos recibos");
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

    ArquivoAtomico::Opcoes privado;
    privado.modoPosix = 0600;
    Json iniciado = Json::object();
    iniciado["state"] = "started";
    iniciado["digest"] = json::js(digest);
    if (validoAte > 0) iniciado["expires_at"] = validoAte;
    const QByteArray textoIniciado = json::bytes(iniciado);
    co_await ArquivoAtomico::gravarBytes(caminho, textoIniciado, privado);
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
    if (validoAte > 0) feito["expires_at"] = validoAte;
    const QByteArray textoFeito = json::bytes(feito);
    co_await ArquivoAtomico::gravarBytes(caminho, textoFeito, privado);
    conferir();
    co_return resposta;
}

int ExecucaoUnicaParalela::removerVencidos(qint64 agora) const {
    int removidos = 0;
    const QDir pasta(_pasta);
    for (const QString& nome : pasta.entryList({u"*.json"_s}, QDir::Files | QDir::NoSymLinks)) {
        const QString caminho = pasta.filePath(nome);
        const QString trava = caminho.chopped(5) + u".lock"_s;
        try {
            // A delivery of this request may be running in another process: its receipt stays.
            const TravaDoRecibo minha(trava);
            QFile arquivo(caminho);
            if (!arquivo.open(QIODevice::ReadOnly)) continue;
            const Json recibo = json::ler(nucleo::lerDispositivo(arquivo, kTetoDoRecibo, caminho));
            arquivo.close();
            const Json* validade = json::campo(recibo, "expires_at");
            if (!validade || !validade->is_number_integer() || validade->get<qint64>() > agora) continue;
            if (QFile::remove(caminho)) ++removidos;
            QFile::remove(trava);
        } catch (...) {
            // Held, unreadable or malformed: left as it is.
        }
    }
    return removidos;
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
