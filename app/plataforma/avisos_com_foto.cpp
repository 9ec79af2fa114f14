#include "plataforma/avisos_com_foto.h"

#include "core/base/assincrono.h"
#include "core/base/json.h"
#include "plataforma/canal_de_metodos.h"
#include "plataforma/notificacoes_freedesktop.h"

#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QRegularExpression>

namespace avisos_com_foto {

namespace {

struct Entregue {
    uint idNoServico;
    QString marca;
};

struct Estado {
    bool registrado = false;
    QHash<qint64, Entregue> entregues; // by notification id
    QMetaObject::Connection cliques, fechados;
};

Estado& estado() {
    static Estado e;
    return e;
}

CanalDeMetodos& canal() {
    return CanalDeMetodos::de(QStringLiteral("lumora/avisos_com_foto"));
}

QCoro::Task<> tirar(qint64 id) {
    if (const auto e = estado().entregues.take(id); e.idNoServico != 0)
        co_await plataforma::NotificacoesFreedesktop::instance().fechar(e.idNoServico);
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

QCoro::Task<Json> mostrar(Json a) {
    if (!a.is_object()) co_return false;
    const Json* id = json::campo(a, "id");
    const Json* marca = json::campo(a, "marca");
    const Json* imagem = json::campo(a, "imagem");
    if (!id || !id->is_number_integer() || !marca || !marca->is_string() || !imagem || !imagem->is_string())
        co_return false;
    const QString m = json::qs(*marca), caminho = json::qs(*imagem);
    if (!marcaValida(m) || !imagemValida(caminho)) co_return false;
    const qint64 n = id->get<qint64>();
    co_await tirar(n);
    const Json* titulo = json::campo(a, "titulo");
    const Json* texto = json::campo(a, "texto");
    plataforma::NotificacoesFreedesktop::Aviso aviso{
        titulo && titulo->is_string() ? json::qs(*titulo) : QStringLiteral("Lumora"),
        texto && texto->is_string() ? json::qs(*texto) : QString(),
        caminho,
        {QStringLiteral("default"), QString()}};
    const auto idNoServico = co_await plataforma::NotificacoesFreedesktop::instance().mostrar(aviso);
    if (!idNoServico) co_return false;
    estado().entregues.insert(n, {*idNoServico, m});
    co_return true;
}

void aoAcionar(uint idNoServico, const QString& acao) {
    if (acao != u"default") return;
    for (auto it = estado().entregues.cbegin(); it != estado().entregues.cend(); ++it) {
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

void aoFechar(uint idNoServico, uint) {
    auto& e = estado().entregues;
    for (auto it = e.begin(); it != e.end(); ++it)
        if (it->idNoServico == idNoServico) {
            e.erase(it);
            return;
        }
}

} // namespace

void registrar() {
    Estado& e = estado();
    if (e.registrado) return;
    e.registrado = true;
    auto& servico = plataforma::NotificacoesFreedesktop::instance();
    e.cliques = QObject::connect(&servico, &plataforma::NotificacoesFreedesktop::acionado, &aoAcionar);
    e.fechados = QObject::connect(&servico, &plataforma::NotificacoesFreedesktop::fechado, &aoFechar);
    canal().definirManipuladorDoHost([](QString metodo, Json a) -> QCoro::Task<Json> {
        if (metodo == u"limparConta") {
            // Every notification this app delivered, photo notices or not.
            estado().entregues.clear();
            co_await plataforma::NotificacoesFreedesktop::instance().fecharTodas();
            co_return Json();
        }
        if (metodo == u"limpar" && a.is_number_integer()) {
            co_await tirar(a.get<qint64>());
            co_return Json();
        }
        if (metodo == u"mostrar") co_return co_await mostrar(std::move(a));
        co_return false;
    });
}

void reiniciarParaTeste() {
    Estado& e = estado();
    QObject::disconnect(e.cliques);
    QObject::disconnect(e.fechados);
    e = Estado{};
}

} // namespace avisos_com_foto
