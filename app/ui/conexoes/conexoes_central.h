#pragma once

// The places centre: the body of the workspaces screen. One list of every place (projects,
// chat folders, SSH servers, team members' PCs) with tabs by kind, a search field, filters by
// state and kind, an order toggle, and the detail of the selected place beside the list on
// wide windows or in place of it on narrow ones. Presentation only: the connections list
// gathers the places, builds each detail and carries out every action; this screen keeps
// the view state and reports the person's choices through its callbacks. Places' own
// titles, subtitles and owners are shown as plain text.

#include "core/app_state/servicos.h"
#include "core/projetos/lugares_trabalho.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tema.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// What a person can ask of a place, in menu order.
enum class AcaoDoLugar { conectar, desconectar, conversa, editar, renomear, duplicar, remover };

namespace conexoes_central {

// The state's colour: fixed green and amber, else the theme's secondary text or error colour.
QColor corDoEstado(EstadoDoLugar estado, const tema::Cores& cores);
// The state's text (Portuguese source): "Conectado", "Conectando…", "Desconectado", "Erro",
// "Não verificado".
QString textoDoEstado(EstadoDoLugar estado);
// A short age of a past moment measured from `agora`: "<1m", "5m", "3h", "2d".
QString tempoParaTeste(const QDateTime& momento, const QDateTime& agora = QDateTime::currentDateTimeUtc());
// The wide layout from 900 logical pixels.
bool largo(int largura);
// The list's width in the wide layout: 43 % of the width, kept between 340 and 480.
int larguraDaLista(int largura);
// The rows' height: 40 (wide) or 56 (narrow) times the text scale (1.0 to 2.5).
int alturaDaLinha(bool largo);

} // namespace conexoes_central

struct EntradasDaCentral {
    QList<LugarDeTrabalho> lugares;
    std::function<QWidget*(const LugarDeTrabalho&)> detalheDe;
    std::function<void(AbaDeLugares, QWidget*)> aoAdicionar;
    std::function<void(const LugarDeTrabalho&, AcaoDoLugar, QWidget*)> aoAgir;
    bool atualizando = false;
    std::function<void()> aoAtualizar;
    std::function<void(const LugarDeTrabalho&)> aoSelecionar;
    std::function<QString(const QString&)> t;
    // The phone bridge, for the page of the computers paired for their local AI.
    std::function<PonteCelularApp&()> ponteCelular = &servicos::ponteCelular;
    // The model logos that page draws.
    std::function<LogosDaIaLocal&()> logosDosModelos = &servicos::logosDosModelos;
};

class CentralDeLugares : public QWidget {
    Q_OBJECT
public:
    // `avisos` tells of a theme change, which draws the hub again in the new colours.
    explicit CentralDeLugares(EntradasDaCentral entradas, QWidget* pai = nullptr,
                              tema::Avisos& avisos = servicos_ui::avisos());

    // New inputs from the connections list; the view state stays.
    void definir(EntradasDaCentral entradas);

    // View state, also for tests.
    AbaDeLugares aba() const { return _aba; }
    void escolherAba(AbaDeLugares aba);
    void definirBusca(const QString& texto);
    void filtrarEstado(std::optional<EstadoDoLugar> estado);
    void filtrarTipo(std::optional<TipoDeLugar> tipo);
    void alternarOrdem();
    void limparFiltros();
    void selecionar(const QString& id);
    void voltarALista();
    bool filtrosAtivos() const;
    bool emLayoutLargo() const { return _largo; }
    // The places shown, in order.
    QList<LugarDeTrabalho> mostrados() const;
    std::optional<LugarDeTrabalho> selecionado() const;
    // The menu entries of a place, in order.
    static QList<AcaoDoLugar> acoesDoMenu(const LugarDeTrabalho& lugar);
    static QString textoDaAcao(AcaoDoLugar acao);

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    void _reconstruir();
    void _corpo();
    QWidget* _linha(const LugarDeTrabalho& lugar, bool selecionado);
    QWidget* _vazio();
    void _menu(const LugarDeTrabalho& lugar, QWidget* ancora, std::optional<QPoint> ponto);
    void _estilizarFiltros();
    QString t(const QString& s) const;

    EntradasDaCentral _e;
    AbaDeLugares _aba = AbaDeLugares::todas;
    std::optional<EstadoDoLugar> _estado;
    std::optional<TipoDeLugar> _tipo;
    bool _porAtividade = true;
    QString _busca;
    std::optional<QString> _selecionadoId;
    bool _detalheAberto = false;
    bool _largo = false;
    int _larguraConstruida = -1;

    QVBoxLayout* _coluna = nullptr;
    QLabel* _hub = nullptr;
    QPushButton* _adicionar = nullptr;
    QLineEdit* _campoDeBusca = nullptr;
    QToolButton* _atualizar = nullptr;
    QToolButton* _filtroEstado = nullptr;
    QToolButton* _filtroTipo = nullptr;
    QToolButton* _ordem = nullptr;
    QList<QPushButton*> _abas;
    QLabel* _resumo = nullptr;
    QPushButton* _limpar = nullptr;
    QWidget* _corpoAtual = nullptr;
    QVBoxLayout* _areaDoCorpo = nullptr;
};
