#include "plataforma/avisos_com_foto.h"

#include "core/base/assincrono.h"
#include "core/base/json.h"
#include "plataforma/canal_de_metodos.h"
#include "plataforma/notificacoes_freedesktop.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QRegularExpression>

#include <optional>

namespace avisos_com_foto {

namespace {

CanalDeMetodos& canal() {
    return CanalDeMetodos::de(QStringLiteral("lumora/avisos_com_foto"));
}

// The mark of a showing: a UUID in its 36-character form.
bool marcaValida(const QString& m) {
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    return m.size() == 36 && uuid.match(m).hasMatch();
}

// An absolute path of a file that loads as a picture.
bool imagemValida(const QString& caminho) {
    return caminho.startsWith(u'/') && QFileInfo(caminho).isFile() && !QImageReader(caminho).read().isNull();
}

struct Pedido {
    qint64 id;
    QString marca;
    plataforma::NotificacoesFreedesktop::Aviso aviso;
};

std::optional<Pedido> lerPedido(const Json& a) {
    if (!a.is_object()) return std::nullopt;
    const Json* id = json::campo(a, "id");
    const Json* marca = json::campo(a, "marca");
    const Json* imagem = json::campo(a, "imagem");
    if (!id || !id->is_number_integer() || !marca || !marca->is_string() || !imagem || !imagem->is_string())
        return std::nullopt;
    const QString m = json::qs(*marca), caminho = json::qs(*imagem);
    if (!marcaValida(m) || !imagemValida(caminho)) return std::nullopt;
    const Json* titulo = json::campo(a, "titulo");
    const Json* texto = json::campo(a, "texto");
    return Pedido{id->get<qint64>(),
                  m,
                  {titulo && titulo->is_string() ? json::qs(*titulo) : QStringLiteral("Lumora"),
                   texto && texto->is_string() ? json::qs(*texto) : QString(),
                   caminho,
                   {QStringLiteral("default"), QString()}}};
}

} // namespace

void AvisosComFoto::registrar() {
    if (_registrado) return;
    _registrado = true;
    auto& servico = plataforma::NotificacoesFreedesktop::instance();
    connect(&servico, &plataforma::NotificacoesFreedesktop::acionado, this, &AvisosComFoto::aoAcionar);
    connect(&servico, &plataforma::NotificacoesFreedesktop::fechado, this,
            [this](uint idNoServico, uint) { aoFechar(idNoServico); });
    canal().definirManipuladorDoHost([eu = QPointer(this)](QString metodo, Json a) -> QCoro::Task<Json> {
        if (!eu) co_return false;
        auto& servico = plataforma::NotificacoesFreedesktop::instance();
        if (metodo == u"limparConta") {
            // Every notification this app delivered, photo notices or not.
            eu->_entregues.clear();
            co_await servico.fecharTodas();
            co_return Json();
        }
        if (metodo == u"limpar" && a.is_number_integer()) {
            if (const auto e = eu->_entregues.take(a.get<qint64>()); e.idNoServico != 0)
                co_await servico.fechar(e.idNoServico);
            co_return Json();
        }
        if (metodo != u"mostrar") co_return false;
        std::optional<Pedido> p = lerPedido(a);
        if (!p) co_return false;
        if (const auto e = eu->_entregues.take(p->id); e.idNoServico != 0) co_await servico.fechar(e.idNoServico);
        const auto idNoServico = co_await servico.mostrar(p->aviso);
        if (!idNoServico) co_return false;
        if (eu) eu->_entregues.insert(p->id, {*idNoServico, p->marca});
        co_return true;
    });
}

void AvisosComFoto::desligar() {
    QObject::disconnect(&plataforma::NotificacoesFreedesktop::instance(), nullptr, this, nullptr);
}

void AvisosComFoto::aoAcionar(uint idNoServico, const QString& acao) {
    if (acao != u"default") return;
    for (auto it = _entregues.cbegin(); it != _entregues.cend(); ++it) {
        if (it->idNoServico != idNoServico) continue;
        const Json args = {{"id", it.key()}, {"marca", json::js(it->marca)}};
        assincrono::soltar(
            [](Json a) -> QCoro::Task<> {
                try {
                    co_await canal().invocarNoApp(QStringLiteral("abrir"), a);
                } catch (const ErroDoCanal&) {
                }
            }(args),
            QStringLiteral("[avisos] clique não entregue: "));
        return;
    }
}

void AvisosComFoto::aoFechar(uint idNoServico) {
    for (auto it = _entregues.begin(); it != _entregues.end(); ++it)
        if (it->idNoServico == idNoServico) {
            _entregues.erase(it);
            return;
        }
}

} // namespace avisos_com_foto
