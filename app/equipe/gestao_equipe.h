#pragma once

// Team management's data side: the team detail that the members and settings tabs share,
// with its action wrapper (every change to the team goes through it and leaves the detail
// and the team list current), and the small rules the management screens read: relative
// times, short dates, role labels, what the viewer may do to a member, the invitation line,
// the mute choice, the member cap typed in and the delete confirmation.

#include "core/base/json.h"

#include <QByteArray>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class EquipeEstado;

namespace gestao_equipe {

// A key's text form; "" when missing or null.
QString textoDe(const Json& objeto, const char* chave);
// A key as a whole number (a fraction dropped); 0 when missing, null or not a number.
qint64 inteiroDe(const Json& objeto, const char* chave);
// The objects of a list key, in order; anything else in it skipped; none when missing.
QList<Json> objetosDe(const Json& objeto, const char* chave);

// "agora", "há N min", "há N h", "ontem", "há N dias", then dd/mm; "" below 1. `agoraS`
// none: the program's clock.
QString textoDeHaQuanto(qint64 segundos, std::optional<qint64> agoraS = std::nullopt);
// "dd/mm hh:mm" in local time; "" below 1.
QString dataCurta(qint64 segundos);
// "Dono", "Admin", else "Membro".
QString rotuloDoPapelDaEquipe(const QString& papel);

struct AcaoDoMembro {
    QString rotulo; // translated
    QString icone;
    QString valor;
    bool perigo = false;
    QString chave; // control identifier; "" for none
};
// What the viewer (role `papelDoViewer`) may do to `membro`, in menu order; on one's own row
// only the copies.
QList<AcaoDoMembro> acoesDe(const Json& membro, const QString& papelDoViewer, const Json& bloqueados,
                            bool proprio);
// Whether "nome email" (lower-cased) holds the search, trimmed and lower-cased.
bool passaNaBusca(const Json& membro, const QString& busca);
// Whether the member is among the viewer's blocked people.
bool bloqueado(const Json& membro, const Json& bloqueados);

// The muted line under an invitation: role, validity, uses or sending, who invited.
QString linhaDoConvite(const Json& convite, std::optional<qint64> agoraS = std::nullopt);

// The current mute choice: 0, 8, 168 or -1.
int escolhaDoSilencio(const Json& detalhe, std::optional<qint64> agoraS = std::nullopt);
// The member cap as typed: trimmed, a whole number, 0 when it does not parse.
qint64 tetoDigitado(const QString& texto);
// The delete button's rule: the trimmed typed text equals the trimmed name exactly.
bool nomeConfirmaApagar(const QString& digitado, const QString& nome);

} // namespace gestao_equipe

// The team detail of one team (GET "/" + team id, kept whole) and the action wrapper through
// which the tabs change the team. It lives as a child of its tab: once the tab is gone,
// nothing that comes back afterwards reaches it.
class DetalheDaEquipe : public QObject {
    Q_OBJECT
public:
    // `avisar` shows a notice from the tab (error sentences and success texts).
    DetalheDaEquipe(QString equipeId, EquipeEstado& estado, std::function<void(QString)> avisar,
                    QObject* pai = nullptr);

    const QString& equipeId() const { return _equipeId; }
    const std::optional<Json>& detalhe() const { return _detalhe; }
    QString papel() const;
    bool admin() const;
    bool dono() const;
    QList<Json> membros() const;

    // Reads the detail; a failure leaves the last one and shows the error notice.
    QCoro::Task<> carregarDetalhe();
    // Sends one change; shows `ok` on success; takes the reply as the new detail when it
    // lists "membros", else reads the detail again; reloads the team list. False (with the
    // error notice) when the request failed. Without `reler` the detail is not read again
    // (after leaving or deleting the team, when the server no longer answers it).
    QCoro::Task<bool> fazer(QByteArray metodo, QString caminho, std::optional<Json> corpo = std::nullopt,
                            QString ok = {}, bool reler = true);

    void definirParaTeste(Json detalhe);

Q_SIGNALS:
    void mudou();

private:
    QString _equipeId;
    EquipeEstado& _estado;
    std::function<void(QString)> _avisar;
    std::optional<Json> _detalhe;
};

namespace gestao_equipe {

// Short numbers of the usage tab: "999", "4.6 mil", "12 mil", "2.4 mi" (a point always).
QString numeroCurto(qint64 n);

// The audit log's tables, by the exact action key: its filter group ("pessoas", "conversas",
// "moderacao", "ajustes"), its label (an unknown key shows as itself), the detail after the
// label, and the icon with its colour.
QString grupoDaAcao(const QString& acao);
QString rotuloDaAcaoDaEquipe(const QString& acao);
QString detalheDoRegistro(const QString& acao, const QString& detalhe);
struct IconeDaAcao {
    QString icone;
    QRgb cor;
};
IconeDaAcao iconeDaAcao(const QString& acao);
// "Hoje", "Ontem" (the calendar day before today) or DD/MM/YYYY, in local time.
QString diaDoRegistro(qint64 segundos, std::optional<qint64> agoraS = std::nullopt);

// The usage chart's 30 local calendar days, oldest first, as "YYYY-MM-DD" keys.
QStringList ultimosTrintaDias(std::optional<qint64> agoraS = std::nullopt);

// How many people of the team are online, from the team inbox's rooms (each person once,
// never the viewer and never the team AI); without any, the summary's count less the viewer,
// kept within the member count.
struct SalaParaPresenca {
    QString equipeId;
    Json pessoas;
    Json contato;
};
int onlineDaEquipe(const QString& equipeId, qint64 onlineDoResumo, qint64 membros, const QString& eu,
                   const QList<SalaParaPresenca>& salas);

// The invitation's token out of what was pasted, trimmed: the token (16 to 64 of
// [A-Za-z0-9_-]) after "/equipe/convite/" when a whole link was pasted, else the text as it
// stands (it travels percent-encoded, so a pasted "&..." adds nothing to the request).
QString tokenDoConvite(const QString& colado);

} // namespace gestao_equipe
