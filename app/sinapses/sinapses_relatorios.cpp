// A companion's reports from the account's cloud routines: pulled after every load (unless the
// account writes them into the conversation itself), each one with news written once as the
// companion's answer in its own conversation, and every one confirmed so it is not sent again.

#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "sinapses/alertas.h"
#include "sinapses/em_curso.h"
#include "sinapses/sinapses_api.h"
#include "sinapses/sinapses_estado.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

constexpr char16_t kSemNovidade[] = u"[SEM_NOVIDADE]";
// A text this long says something besides the marker.
constexpr qsizetype kMaximoSemNovidade = 53;

} // namespace

QString SinapsesEstado::idDoRelatorio(const QString& sinapseId, const QString& relatorioId) {
    return u"sinapse-relatorio-"_s + sinapseId + u"-"_s + relatorioId;
}

QCoro::Task<> SinapsesEstado::puxarRelatorios() {
    std::function<QCoro::Task<>()> trabalho = [this] { return _relatorios(); };
    const em_curso::Envio envio = em_curso::compartilhado(_puxadas, QString(), std::move(trabalho));
    co_await em_curso::aguardar(envio);
}

QCoro::Task<> SinapsesEstado::_relatorios() {
    const QString conta = _conta();
    if (conta.isEmpty() || _relatoriosNoChat || !_anfitriao->temServidor()) co_return;
    const auto comparavel = [this](const QString& texto) { return _anfitriao->falaComparavel(texto); };
    if (!alertas_chat::portas().listarMensagens || !alertas_chat::portas().gravarMensagem) co_return;
    const QList<Zerudad> foto = _lista;
    for (const Zerudad& sinapse : foto) {
        const Json resposta = co_await _anfitriao->pedirAoServidor(
            QByteArrayLiteral("GET"), SinapsesApi::caminho({sinapse.id, u"relatorios"_s}), Json::object());
        if (_conta() != conta) co_return;
        const Json* lista = json::campo(resposta, "relatorios");
        if (!lista || !lista->is_array() || lista->empty()) continue;
        const QString conversa = co_await garantirConversa(sinapse);
        if (_conta() != conta) co_return;
        const QList<Message> mensagens = co_await alertas_chat::portas().listarMensagens(conversa);
        if (_conta() != conta) co_return;
        QSet<QString> ids;
        QSet<QString> respostas;
        for (const Message& m : mensagens) {
            ids.insert(m.id);
            if (m.role == u"assistant") respostas.insert(comparavel(m.text()));
        }
        Json confirmados = Json::array();
        for (const Json& relatorio : *lista) {
            if (!relatorio.is_object()) continue;
            const Json idBruto = relatorio.value("id", Json());
            const QString rid = idBruto.is_null() ? QString() : json::formaDeTexto(idBruto);
            const QString id = idDoRelatorio(sinapse.id, rid);
            const Json textoBruto = relatorio.value("texto", Json());
            const QString texto =
                (textoBruto.is_null() ? QString() : json::formaDeTexto(textoBruto)).trimmed();
            confirmados.push_back(idBruto);
            if (texto.contains(kSemNovidade) && texto.size() <= kMaximoSemNovidade) continue;
            const Json tituloBruto = relatorio.value("titulo", Json());
            const QString titulo = tituloBruto.is_null() ? QString() : json::formaDeTexto(tituloBruto);
            const QString corpo = titulo + u"\n\n"_s + texto;
            const QString falaDoCorpo = comparavel(corpo);
            if (ids.contains(id) || respostas.contains(falaDoCorpo)) continue;
            const Json quandoBruto = relatorio.value("quando", Json());
            const double quando = quandoBruto.is_number() ? quandoBruto.get<double>() : 0;
            const qint64 ms = quando > 0 ? qint64(quando * 1000) : relogio::agoraMs();
            Message m(id, conversa, u"assistant"_s, {ContentPart::text(corpo)}, ms, ms);
            m.status = u"completed"_s;
            m.syncState = u"local"_s;
            co_await alertas_chat::portas().gravarMensagem(std::move(m));
            if (_conta() != conta) co_return;
            ids.insert(id);
            respostas.insert(falaDoCorpo);
        }
        if (_conta() != conta) co_return;
        co_await _anfitriao->pedirAoServidor(
            QByteArrayLiteral("POST"), SinapsesApi::caminho({sinapse.id, u"relatorios"_s, u"confirmar"_s}),
            Json{{"ids", confirmados}});
        if (_conta() != conta) co_return;
        co_await _anfitriao->reabrirSeAberta(conversa);
        _notificar();
    }
}
