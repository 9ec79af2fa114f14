#include "core/ssh/cache_sftp.h"

#include "core/base/espera_com_prazo.h"
#include "core/base/fila_serial.h"

using canal_sftp::CanalAberto;

CacheSftpDaConversa::CacheSftpDaConversa() = default;
CacheSftpDaConversa::~CacheSftpDaConversa() = default;

template <typename T>
QCoro::Task<T> CacheSftpDaConversa::_naVez(QString conversaId, std::function<QCoro::Task<T>()> acao) {
    std::shared_ptr<FilaSerial> fila = _pendentes.value(conversaId);
    if (!fila) {
        fila = std::make_shared<FilaSerial>();
        _pendentes.insert(conversaId, fila);
    }
    std::exception_ptr falhou;
    std::optional<T> valor;
    try {
        valor = co_await fila->executar<T>(std::move(acao));
    } catch (...) {
        falhou = std::current_exception();
    }
    // The queue goes once nothing waits on it.
    if (fila->ociosa() && _pendentes.value(conversaId) == fila) _pendentes.remove(conversaId);
    if (falhou) std::rethrow_exception(falhou);
    co_return std::move(*valor);
}

QCoro::Task<std::shared_ptr<CanalAberto>> CacheSftpDaConversa::obter(QString conversaId,
                                                                    std::shared_ptr<ClienteSsh> cliente, QString dono,
                                                                    std::function<bool()> aindaVale) {
    std::function<QCoro::Task<std::shared_ptr<CanalAberto>>()> acao = [this, conversaId, cliente, dono, aindaVale] {
        return _obter(conversaId, cliente, dono, aindaVale);
    };
    co_return co_await _naVez<std::shared_ptr<CanalAberto>>(conversaId, std::move(acao));
}

QCoro::Task<std::shared_ptr<CanalAberto>> CacheSftpDaConversa::_obter(QString conversaId,
                                                                     std::shared_ptr<ClienteSsh> cliente, QString dono,
                                                                     std::function<bool()> aindaVale) {
    if (!aindaVale || !aindaVale()) co_return std::shared_ptr<CanalAberto>();
    if (const auto e = _entradas.constFind(conversaId); e != _entradas.cend()) {
        if (e->cliente == cliente && e->dono == dono) co_return e->sftp;
        const std::shared_ptr<CanalAberto> velho = e->sftp;
        _entradas.remove(conversaId);
        co_await _fechar(velho);
        if (!aindaVale()) co_return std::shared_ptr<CanalAberto>();
    }
    const std::shared_ptr<CanalAberto> novo = co_await canal_sftp::abrirCanal(cliente);
    bool vale = false;
    std::exception_ptr falhou;
    try {
        vale = aindaVale();
    } catch (...) {
        falhou = std::current_exception();
    }
    if (!vale) {
        co_await _fechar(novo);
        if (falhou) std::rethrow_exception(falhou);
        co_return std::shared_ptr<CanalAberto>();
    }
    _entradas.insert(conversaId, Entrada{cliente, dono, novo});
    co_return novo;
}

QCoro::Task<> CacheSftpDaConversa::invalidar(QString conversaId) {
    std::function<QCoro::Task<bool>()> acao = [this, conversaId]() -> QCoro::Task<bool> {
        const auto e = _entradas.constFind(conversaId);
        if (e == _entradas.cend()) co_return false;
        const std::shared_ptr<CanalAberto> sftp = e->sftp;
        _entradas.remove(conversaId);
        co_await _fechar(sftp);
        co_return true;
    };
    co_await _naVez<bool>(conversaId, std::move(acao));
}

QCoro::Task<> CacheSftpDaConversa::_fechar(std::shared_ptr<CanalAberto> sftp) {
    auto fechar = [](std::shared_ptr<CanalAberto> s) -> QCoro::Task<bool> {
        try {
            co_await canal_sftp::fecharCanal(std::move(s));
        } catch (...) {
            // A channel that cannot close is forgotten all the same.
        }
        co_return true;
    };
    try {
        // Named before it is awaited (see core/base/gcc12.h).
        QCoro::Task<bool> fechamento = fechar(std::move(sftp));
        QCoro::Task<std::optional<bool>> comLimite = espera_com_prazo::comPrazo(std::move(fechamento), 3'000);
        co_await std::move(comLimite);
    } catch (...) {
    }
}
