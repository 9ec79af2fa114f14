#pragma once

// Who is in a shared room (a shared AI chat or another team room): their roles and presence,
// the pending invitations and, for those who may manage the room, the changes of who is in
// it. Every change of people is one POST on the room's people resource whose answer is the
// room's new people data; invitations go to the invitations of the room's team. Each request,
// and what follows its answer, happens only while the account the screen opened under is
// still signed in and the screen still shown; removing a person or passing the ownership
// goes out only after its confirmation, and the server's answer decides.

#include "core/base/json.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/equipe/acoes_da_conversa.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;
class QLabel;

namespace pessoas_da_conversa {

// A window at least this wide shows the screen as a dialog, a narrower one as a full page.
inline constexpr int kLarguraDoDialogo = 700;

// Free places: for a personal share "limite" less the people and the pending invitations;
// 999 for any other room.
int cabem(const Json& dados);
// "Dono da conversa", "Dono da equipe", "Admin da equipe" as they apply, joined by " · ";
// "Membro" when none does.
QString papel(const Json& pessoa);
// The summary line over the list.
QString resumo(const Json& dados);

// Opens the people screen of room `sala` (a dialog at most 480 × 640 from a window 700 wide,
// else a page pushed on the navigator); completes when it closes.
QCoro::Task<> abrirPessoasDaConversa(QWidget* contexto, Json sala,
                                     acoes_da_conversa::ServicosDasAcoes servicos);

// What the room actions need to open this screen (`abrirPessoas` of their services).
std::function<QCoro::Task<>(QWidget*, Json)> abridor(acoes_da_conversa::ServicosDasAcoes servicos);

} // namespace pessoas_da_conversa

class PessoasDaConversa : public QWidget {
    Q_OBJECT
public:
    PessoasDaConversa(QString id, Json sala, acoes_da_conversa::ServicosDasAcoes servicos, bool comoPagina,
                      QWidget* pai = nullptr);
    ~PessoasDaConversa() override;

    const std::optional<Json>& dados() const { return _dados; }
    const std::optional<QString>& erro() const { return _erro; }
    bool ocupado() const { return _ocupado; }

    // What the controls run (also driven by the tests).
    QCoro::Task<> carregar();
    QCoro::Task<> mudar(Json corpo);
    QCoro::Task<> adicionar();
    QCoro::Task<> substituir(Json pessoa);
    QCoro::Task<> remover(Json pessoa);
    QCoro::Task<> passarPosse(Json pessoa);
    QCoro::Task<> todaAEquipe(bool ligar);
    QCoro::Task<> convidarPorLink();
    QCoro::Task<> convidarPorEmail();
    QCoro::Task<> cancelarConvite(QString id);
    // The candidate picker: the chosen ids (in the order chosen), none when cancelled.
    QCoro::Task<std::optional<QStringList>> escolher(QString titulo, bool varios, std::optional<int> limite);

    // Closes the screen (its dialog or its page).
    void fechar();

Q_SIGNALS:
    // Once, when the screen closes or goes away.
    void fechou();

private:
    bool _mesmaConta() const;
    bool _mostrada() const;
    void _avisar(const QString& texto) const;
    void _redesenhar();
    Json _salaDaAcao() const;
    QString _caminho() const;
    std::optional<QString> _caminhoDosConvites(const QString& resto = {}) const;
    QWidget* _linhaDaPessoa(const Json& p, bool gerencia);
    void _menuDaPessoa(const Json& p, QPoint global);

    QString _id;
    Json _sala;
    acoes_da_conversa::ServicosDasAcoes _servicos;
    bool _comoPagina = false;
    std::optional<Json> _dados;
    std::optional<QString> _erro;
    bool _ocupado = false;
    QString _contaDaTela;
    qint64 _geracaoDaTela = 0;
    bool _fechouEmitido = false;
    QWidget* _girador = nullptr;
    QVBoxLayout* _corpo = nullptr;
    QWidget* _conteudo = nullptr;
    std::shared_ptr<bool> _vivo = std::make_shared<bool>(true);
};
