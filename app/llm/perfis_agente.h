#pragma once

// Worker agent profiles: named recipes for the background workers a conversation can
// delegate to, per account and either for every project or for one project.

#include "core/base/json.h"
#include "core/registros/objetos_do_processo.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class Projeto;

enum class ModeloPerfilAgente { herdar, fixo };
enum class EscopoPerfilAgente { usuario, projeto };

struct PerfilAgente {
    QString id;
    QString nome;
    qint64 cor = 4284181759LL;
    QString descricao;
    ModeloPerfilAgente modoModelo = ModeloPerfilAgente::herdar;
    QString provedorId;
    QString modelo;
    EscopoPerfilAgente escopo = EscopoPerfilAgente::usuario;
    QString projeto;
    QString projetoId;
    // None: no restriction; an empty list: no tools at all.
    std::optional<QStringList> ferramentasPermitidas;
    QString systemPrompt;
    bool injetarAgentsMd = true;
    QString conta;
    QMap<QString, QString> destinoDescoberto;
    qint64 criadoEm = 0;
    qint64 atualizadoEm = 0;

    // Times start at now.
    PerfilAgente();

    bool aplicavel(const QString& conta, const QString& identidadeDoProjeto) const;
    PerfilAgente copiar(const QString& identidadeDoProjeto) const;
    Json toJson() const;
    // Throws json::ErroDeFormato for a value of the wrong kind.
    static PerfilAgente fromJson(const Json& mapa);
    // What a worker task keeps of its profile.
    Json snapshot() const;
};

namespace perfis_agente {
QString identidadeEstavelPerfilProjeto(const Projeto& projeto);
// The one identity of the projects of `projetos` with that name; none when unknown or
// ambiguous.
std::optional<QString> _identidadeUnicaPorNome(const QList<Projeto>& projetos, const QString& nome);
} // namespace perfis_agente

class Projetos;
class Store;

// What the agent profiles use of the rest of the program: the settings store (the stored
// list) and the project registry (a project-scoped profile's project by name). The root
// answers it with its process objects as they are at each call (a test that replaces one is
// seen at once).
class AnfitriaoDosPerfis : public virtual StoreDoProcesso, public virtual ProjetosDoProcesso {
public:
    virtual ~AnfitriaoDosPerfis() = default;
};

class PerfisAgente : public QObject {
    Q_OBJECT
public:
    // The program's profiles are the root's (servicos::perfisAgente()), made on the root's
    // host (core/app_state/raiz/objetos_dos_modelos.cpp) and handed down; a test about them
    // alone makes its own.
    explicit PerfisAgente(AnfitriaoDosPerfis& anfitriao);

    void carregar();
    // Throws json::ErroDeFormato with "nome vazio", "projeto vazio", "projeto ambíguo",
    // "modelo fixo incompleto" or "nome duplicado"; a failed write throws and leaves
    // the list as it was.
    QCoro::Task<> salvar(PerfilAgente perfil);
    QCoro::Task<bool> remover(QString id);
    QList<PerfilAgente> todos() const { return _perfis; }
    QList<PerfilAgente> paraContexto(const QString& conta, const QString& projeto) const;
    std::optional<PerfilAgente> resolver(const QString& chave, const QString& conta,
                                         const QString& projeto) const;
    QString instrucaoPara(const QString& conta, const QString& projeto) const;

    // Where an unreadable stored list was copied before it was replaced; empty until then.
    QString copiaDoIlegivel() const { return _copiaDoIlegivel; }

Q_SIGNALS:
    void mudou();

private:
    AnfitriaoDosPerfis& _anfitriao;
    QCoro::Task<> _gravar(QList<PerfilAgente> anteriores);

    QList<PerfilAgente> _perfis;
    // The stored text that could not be read: kept so a later save does not destroy it.
    std::optional<QString> _ilegivel;
    QString _copiaDoIlegivel;
};
