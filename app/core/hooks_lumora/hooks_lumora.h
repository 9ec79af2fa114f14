#pragma once

// The person's hooks: the catalogue file "hooks/catalogo.json" in Application Support, the
// checks a hook passes before it is saved, and the bus's registration of the enabled ones
// after every change. The file is written first and memory follows it.

#include "core/base/json.h"
#include "core/eventos_lumora/eventos_lumora.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <exception>

namespace hooks_lumora {

inline constexpr char kEsquema[] = "lumora.hooks.v1";

// A hook as the file holds it; throws json::ErroDeFormato ("Ação de hook inválida.", "Hook
// sem evento válido.", or a value of the wrong type).
HookLumora hookDeJson(const Json& objeto);
// "id", "eventos", "acao", then "configuracao", "permissoes", "conversa_id" and "projeto_id"
// when not empty, and "habilitado".
Json hookParaJson(const HookLumora& hook);
// The same hook with "habilitado" replaced.
HookLumora _copiar(HookLumora hook, bool habilitado);

// The refusal a screen shows: the error's text without its kind ("FormatException: ", "Bad
// state: ").
QString mensagemDoErro(std::exception_ptr erro);

} // namespace hooks_lumora

class CatalogoHooksLumora : public QObject {
    Q_OBJECT
public:
    // The program's catalogue is the root's (core/app_state/raiz/objetos_dos_hooks.cpp),
    // handed down; a test about the catalogue alone makes its own. It registers the enabled
    // hooks on `bus`, which outlives it.
    explicit CatalogoHooksLumora(EventosLumora& bus) : _bus(bus) {}

    // Reads the file (an unreadable one is copied aside and leaves the catalogue empty),
    // registers the enabled hooks on the bus and notifies.
    QCoro::Task<> carregar();
    const QList<HookLumora>& itens() const { return _itens; }
    QSet<QString> idsDisponiveis() const;

    // Checks, writes and puts in place (replacing a hook of the same id where it stands);
    // the saved hook. Refusals are format errors with the sentence to show.
    QCoro::Task<HookLumora> salvar(HookLumora hook);
    // An id not present does nothing.
    QCoro::Task<> remover(QString id);
    // A state error "Hook não encontrado: <id>." for an unknown id.
    QCoro::Task<> definirHabilitado(QString id, bool habilitado);

    QString arquivoParaTeste() const;

Q_SIGNALS:
    void mudou();

private:
    // Writes the catalogue as it would be with `alem` put in by id and `exceto` taken out.
    QCoro::Task<> _persistir(const HookLumora* alem, const QString& exceto);
    static void _validarConfiguracao(const HookLumora& hook);
    void _sincronizarBarramento();

    EventosLumora& _bus;
    QList<HookLumora> _itens;
};
