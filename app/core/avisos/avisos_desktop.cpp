#include "core/avisos/avisos_desktop.h"

#include "core/avisos/contrato_aviso.h"
#include "core/registros/ids.h"
#include "plataforma/canal_de_metodos.h"

namespace {
CanalDeMetodos& canal() {
    return CanalDeMetodos::de(QStringLiteral("lumora/avisos_com_foto"));
}

Json pedidoDeMostrar(int id, const QString& marca, const QString& imagem, const QString& texto,
                     const QString& titulo) {
    return {{"id", id},
            {"marca", json::js(marca)},
            {"titulo", json::js(titulo)},
            {"texto", json::js(texto)},
            {"imagem", json::js(imagem)},
            {"xml", json::js(contrato_aviso::xmlDoToast(imagem, texto, titulo))}};
}
} // namespace

void AvisosDesktop::_instalarManipulador() {
    if (_manipulador) return;
    _manipulador = true;
    canal().definirManipuladorDoApp([this](QString metodo, Json argumentos) -> QCoro::Task<Json> {
        if (metodo != u"abrir" || !argumentos.is_object()) co_return Json();
        const Json* id = json::campo(argumentos, "id");
        const Json* marca = json::campo(argumentos, "marca");
        if (!id || !id->is_number_integer() || !marca || !marca->is_string()) co_return Json();
        const auto it = _ativos.constFind(int(id->get<qint64>()));
        // The notice stays active: the host may report another click on it.
        if (it != _ativos.constEnd() && it->marca == json::qs(*marca) && it->tocar) {
            const auto tocar = it->tocar;
            tocar();
        }
        co_return Json();
    });
}

bool AvisosDesktop::_atual(int id, const QString& marca, qint64 geracao) const {
    const auto it = _ativos.constFind(id);
    return geracao == _geracao && it != _ativos.constEnd() && it->marca == marca;
}

void AvisosDesktop::_remover(int id) {
    if (_ativos.remove(id)) _ordem.removeOne(id);
}

QCoro::Task<bool> AvisosDesktop::mostrar(std::function<void()> tocar, int id, QString imagem, QString texto,
                                         QString titulo) {
    // The bookkeeping happens now, before the first wait; the rest may wait in the queue.
    _instalarManipulador();
    const QString marca = app_state::newId();
    if (!_ativos.contains(id)) _ordem.append(id);
    _ativos.insert(id, Ativo{marca, std::move(tocar)});
    return _mostrar(id, marca, _geracao, std::move(imagem), std::move(texto), std::move(titulo));
}

QCoro::Task<bool> AvisosDesktop::_mostrar(int id, QString marca, qint64 geracao, QString imagem,
                                          QString texto, QString titulo) {
    if (_ordem.size() > maisAtivos) co_await limpar(_ordem.constFirst());
    try {
        // Named before the co_await (see core/base/gcc12.h).
        std::function<QCoro::Task<bool>()> passo = [=, this]() -> QCoro::Task<bool> {
            if (!_atual(id, marca, geracao)) co_return false;
            const Json r =
                co_await canal().invocar(u"mostrar"_qs, pedidoDeMostrar(id, marca, imagem, texto, titulo));
            co_return r.is_boolean() && r.get<bool>();
        };
        const bool entregue = co_await _fila.executar<bool>(passo);
        if (!_atual(id, marca, geracao)) co_return true;
        if (!entregue) _remover(id);
        co_return entregue;
    } catch (const ErroDoCanal&) {
        if (!_atual(id, marca, geracao)) co_return true;
        _remover(id);
        co_return false;
    }
}

QCoro::Task<> AvisosDesktop::limpar(int id) {
    _remover(id);
    try {
        std::function<QCoro::Task<Json>()> passo = [id]() -> QCoro::Task<Json> {
            co_return co_await canal().invocar(u"limpar"_qs, id);
        };
        co_await _fila.executar<Json>(passo);
    } catch (...) {
    }
}

QCoro::Task<> AvisosDesktop::limparTudo() {
    ++_geracao;
    const QList<int> ids = _ordem;
    _ativos.clear();
    _ordem.clear();
    try {
        std::function<QCoro::Task<Json>()> passo = [ids]() -> QCoro::Task<Json> {
            for (int id : ids) {
                try {
                    co_await canal().invocar(u"limpar"_qs, id);
                } catch (...) {
                }
            }
            try {
                co_await canal().invocar(u"limparConta"_qs);
            } catch (...) {
            }
            co_return Json();
        };
        co_await _fila.executar<Json>(passo);
    } catch (...) {
    }
}
