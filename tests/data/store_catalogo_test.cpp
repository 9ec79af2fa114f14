// The preference catalogue: defaults of missing keys, and the rules getters and
// setters apply to stored values.

#include "store_fixture.h"

// Nothing is seeded before the store opens, so each value comes from the getter's own fallback.
// Changing a default changes what people who never touched that preference get, and has to be
// changed here too.
TEST_F(StoreTeste, MissingKeysReadAsTheirDocumentedDefaults) {
    abrir();
    Store& s = store();
    EXPECT_EQ(s.contaLocal(), QString());
    EXPECT_EQ(s.lastSync(), 0);
    EXPECT_TRUE(s.autoSync());
    EXPECT_TRUE(s.tempoReal());
    EXPECT_EQ(s.defaultThinking(), QStringLiteral("auto"));
    EXPECT_TRUE(s.defaultVision());
    EXPECT_FALSE(s.defaultZu());
    // No provider chosen reads as an empty optional, while a missing local account above reads as
    // an empty string; callers have to test each in its own way.
    EXPECT_FALSE(s.activeProviderId().has_value());
    EXPECT_EQ(s.personalidade(), QStringLiteral("amigavel"));
    EXPECT_EQ(s.compactLimit(), 12000);
    EXPECT_EQ(s.memoriaCada(), 8);
    EXPECT_EQ(s.modoDoTema(), QStringLiteral("system"));
    EXPECT_DOUBLE_EQ(s.fontScale(), 1.0);
    EXPECT_EQ(s.layoutDaConversa(), QStringLiteral("boxed"));
    EXPECT_EQ(s.tamanhoDosCartoesDeFontes(), QStringLiteral("medium"));
    EXPECT_EQ(s.estiloDosLinksDaConversa(), QStringLiteral("subtle"));
    EXPECT_EQ(s.densidadeDaConversa(), QStringLiteral("comfortable"));
    EXPECT_EQ(s.estiloLista(), QStringLiteral("nativo"));
    EXPECT_EQ(s.worktreesLimite(), 15);
    EXPECT_TRUE(s.worktreesLimpezaAutomatica());
    EXPECT_EQ(s.politicaSitesNavegador(), QStringLiteral("perguntar"));
    EXPECT_EQ(s.destinoPrevia(), QStringLiteral("lumora"));
    // With no key at all this gives the same answer as destinoPrevia(). The next test shows that a
    // stored destino_previa also decides it.
    EXPECT_EQ(s.ultimoAbrirCom(), QStringLiteral("lumora"));
    EXPECT_EQ(s.duracaoMaximaTarefaLongaMinutos(), 480);
    EXPECT_EQ(s.orcamentoTarefaLongaCentavos(), 0);
    EXPECT_TRUE(s.continuarTarefaLongaAutomaticamente());
    EXPECT_TRUE(s.tarefasLongasAtivas());
    EXPECT_EQ(s.politicaRedeTarefaLonga(), QStringLiteral("permissoes"));
    EXPECT_EQ(s.perdaSshTarefaLonga(), QStringLiteral("aguardar"));
    EXPECT_TRUE(s.pushLigado(QStringLiteral("tarefa")));
    EXPECT_EQ(s.personalidadePersonalizada(), Store::personalidadePadrao());
}

// The file may hold values no setter would have written, so the getters apply the rules again.
// Each case seeds raw JSON, opens a store on it and compares what one getter returns.
TEST_F(StoreTeste, StoredValuesAreHeldToTheirRulesWhenRead) {
    struct Caso {
        Json guardado;
        std::function<QString(Store&)> ler;
        QString esperado;
    };
    // Numbers are turned into text so that numeric and text getters fit the same table.
    const auto n = [](qint64 v) { return QString::number(v); };
    // Two kinds of rule meet here. A worktree limit of 0 or -4 is not raised to a minimum but
    // replaced by the default 15, while 500 is cut to 100. A duration is held to its nearest
    // bound: 10 gives 30 and 9000 gives 2880. For the web mode, def_web_mode is trimmed and
    // lowercased and wins over def_web, so " ON " beside false reads as "on". The theme is
    // compared exactly, so "Dark" falls back to "system".
    const std::vector<Caso> casos = {
        {{{"worktrees_limite", 0}}, [&](Store& s) { return n(s.worktreesLimite()); }, QStringLiteral("15")},
        {{{"worktrees_limite", -4}}, [&](Store& s) { return n(s.worktreesLimite()); }, QStringLiteral("15")},
        {{{"worktrees_limite", 500}},
         [&](Store& s) { return n(s.worktreesLimite()); },
         QStringLiteral("100")},
        {{{"tarefa_longa_duracao_minutos", 10}},
         [&](Store& s) { return n(s.duracaoMaximaTarefaLongaMinutos()); },
         QStringLiteral("30")},
        {{{"tarefa_longa_duracao_minutos", 9000}},
         [&](Store& s) { return n(s.duracaoMaximaTarefaLongaMinutos()); },
         QStringLiteral("2880")},
        {{{"tarefa_longa_orcamento_centavos", -1}},
         [&](Store& s) { return n(s.orcamentoTarefaLongaCentavos()); },
         QStringLiteral("0")},
        {{{"def_web_mode", " ON "}, {"def_web", false}},
         [](Store& s) { return s.defaultWebMode(); },
         QStringLiteral("on")},
        {{{"def_web", true}}, [](Store& s) { return s.defaultWebMode(); }, QStringLiteral("on")},
        {Json::object(), [](Store& s) { return s.defaultWebMode(); }, QStringLiteral("auto")},
        {{{"def_web_mode", "talvez"}, {"def_web", false}},
         [](Store& s) { return s.defaultWebMode(); },
         QStringLiteral("auto")},
        {{{"def_web_mode", "Off"}},
         [](Store& s) { return s.defaultWeb() ? QStringLiteral("sim") : QStringLiteral("não"); },
         QStringLiteral("não")},
        {{{"theme", "Dark"}}, [](Store& s) { return s.modoDoTema(); }, QStringLiteral("system")},
        {{{"theme", "dark"}}, [](Store& s) { return s.modoDoTema(); }, QStringLiteral("dark")},
        {{{"layout_da_conversa", "wide"}},
         [](Store& s) { return s.layoutDaConversa(); },
         QStringLiteral("boxed")},
        {{{"personalidade", "sarcastica"}},
         [](Store& s) { return s.personalidade(); },
         QStringLiteral("amigavel")},
        {{{"personalidade", "fria"}}, [](Store& s) { return s.personalidade(); }, QStringLiteral("fria")},
        {{{"tarefa_longa_politica_rede", "Bloqueada"}},
         [](Store& s) { return s.politicaRedeTarefaLonga(); },
         QStringLiteral("permissoes")},
        {{{"tarefa_longa_perda_rede", "pausar"}},
         [](Store& s) { return s.perdaRedeTarefaLonga(); },
         QStringLiteral("pausar")},
        {{{"destino_previa", "navegador"}},
         [](Store& s) { return s.ultimoAbrirCom(); },
         QStringLiteral("navegador")},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.guardado.dump());
        // The file of the case before has to go first, or its keys could answer for this one. The
        // seed is then written before abrir(), so that the store opens on it.
        QFile::remove(Store::caminhoDasPreferencias());
        novoStore();
        semear(caso.guardado);
        abrir();
        EXPECT_EQ(caso.ler(store()), caso.esperado);
    }
}

// The same kinds of rule on the way in, checked in the file and not through the getters, which
// would hide a bad stored value by correcting it again.
TEST_F(StoreTeste, SettersStoreWhatTheirRulesAllow) {
    abrir();
    Store& s = store();
    aguardar(s.setWorktreesLimite(-3));
    aguardar(s.setDuracaoMaximaTarefaLongaMinutos(10));
    // Larger than a 32-bit integer can hold, so the amount must reach the cap without wrapping on
    // the way; 1'073'741'824 is what gets stored.
    aguardar(s.setOrcamentoTarefaLongaCentavos(5'000'000'000));
    aguardar(s.setLayoutDaConversa(QStringLiteral("wide")));
    aguardar(s.setTamanhoDosCartoesDeFontes(QStringLiteral("huge")));
    // "tag" is one of the accepted styles and is stored as given, unlike the layout, card size and
    // density around it, which are unknown values and go back to their defaults.
    aguardar(s.setEstiloDosLinksDaConversa(QStringLiteral("tag")));
    aguardar(s.setDensidadeDaConversa(QStringLiteral("x")));
    aguardar(s.setLateralMovel(QStringLiteral("flutuante")));
    aguardar(s.setRaizWorktrees(QStringLiteral("  /srv/areas  ")));
    aguardar(s.setPersonalidadePersonalizada(QStringLiteral("  Fale pouco.\n")));
    aguardar(s.setPoliticaRedeTarefaLonga(QStringLiteral("bloqueada")));
    // An unknown policy is not refused with an error: "parar" is stored as "aguardar", the
    // default.
    aguardar(s.setPerdaSshTarefaLonga(QStringLiteral("parar")));
    aguardar(s.setPushRegistro());
    aguardar(s.setFaxinaDuplicadasFeita());
    aguardar(s.setPulaBoasVindas());
    aguardar(s.setCasaJaOferecida());

    // Read after each setter has been waited for, so the file already holds their writes.
    const Json d = noDisco();
    EXPECT_EQ(d["worktrees_limite"], 15);
    EXPECT_EQ(d["tarefa_longa_duracao_minutos"], 30);
    EXPECT_EQ(d["tarefa_longa_orcamento_centavos"], 1'073'741'824);
    EXPECT_EQ(d["layout_da_conversa"], "boxed");
    EXPECT_EQ(d["tamanho_cartoes_de_fontes"], "medium");
    EXPECT_EQ(d["estilo_links_da_conversa"], "tag");
    EXPECT_EQ(d["densidade_da_conversa"], "comfortable");
    // The fallback here is an empty text, not a named default, so an unknown side panel value is
    // stored as no choice.
    EXPECT_EQ(d["lateral_movel"], "");
    EXPECT_EQ(d["raiz_worktrees"], "/srv/areas");
    EXPECT_EQ(d["personalidade_prompt"], "Fale pouco.");
    EXPECT_EQ(d["tarefa_longa_politica_rede"], "bloqueada");
    EXPECT_EQ(d["tarefa_longa_perda_ssh"], "aguardar");
    // Called without an argument, the setter stores an empty text and the key stays in the file.
    // The setters in SettingNoneOrEmptyRemovesTheKey drop theirs instead.
    EXPECT_EQ(d["push_registro"], "");
    EXPECT_EQ(d["faxina_duplicadas_6_75_317"], true);
    EXPECT_EQ(d["pula_boasvindas"], true);
    EXPECT_EQ(d["casa_ja_oferecida"], true);
}

// One call writes both keys: def_web is false for "off" and true for "auto" and "on". Writing only
// the mode would leave a reader of the older key with the previous choice.
TEST_F(StoreTeste, DefaultWebModeKeepsTheFormerSwitchInStep) {
    abrir();
    struct Caso {
        const char* dado;
        const char* modo;
        bool web;
    };
    // The cases run on one store, each overwriting the last, so "ON" after "off" has to turn
    // def_web back to true. The setter does not fold case as the getter does: "ON" is stored as
    // "auto", though a stored " ON " reads as "on".
    for (const Caso c : {Caso{"x", "auto", true}, Caso{"off", "off", false}, Caso{"ON", "auto", true},
                         Caso{"on", "on", true}}) {
        SCOPED_TRACE(c.dado);
        aguardar(store().setDefaultWebMode(QString::fromUtf8(c.dado)));
        EXPECT_EQ(noDisco()["def_web_mode"], c.modo);
        EXPECT_EQ(noDisco()["def_web"], c.web);
        EXPECT_EQ(store().defaultWeb(), c.web);
    }
}

// The four keys are given values first, because a key that was never written would pass the
// absence check for nothing.
TEST_F(StoreTeste, SettingNoneOrEmptyRemovesTheKey) {
    abrir();
    aguardar(store().setActiveConversation(QStringLiteral("c1")));
    aguardar(store().setMcpContaDona(QStringLiteral("ana@x.com")));
    aguardar(store().setEventosMetricasCoding(QStringLiteral("[]")));
    aguardar(store().setRetratoConta(Json{{"email", "ana@x.com"}}));
    EXPECT_EQ(store().activeConversationId(), QStringLiteral("c1"));

    // None takes several forms: an empty optional, an empty string, or a clearing method of its
    // own. All four calls must take the key out, not leave a null or an empty value behind.
    aguardar(store().setActiveConversation(std::nullopt));
    aguardar(store().setMcpContaDona(QString()));
    aguardar(store().limparEventosMetricasCoding());
    aguardar(store().setRetratoConta(std::nullopt));
    const Json d = noDisco();
    for (const char* chave :
         {"active_conversation", "mcp_conta_dona", "metricas_coding_eventos", "retrato_conta"}) {
        EXPECT_FALSE(d.contains(chave)) << chave;
    }
}

TEST_F(StoreTeste, DefaultPersonalityTextHasEightLinesAfterAnEmptyOne) {
    const QStringList linhas = Store::personalidadePadrao().split(QLatin1Char('\n'));
    // Asserted rather than expected, since the indexes up to 9 below would be out of range in a
    // shorter list.
    ASSERT_EQ(linhas.size(), 10); // eight lines, one empty line, and the final line feed
    EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("Você é o Lumora")));
    EXPECT_TRUE(linhas[1].isEmpty());
    EXPECT_EQ(linhas[7],
              QStringLiteral("- Não encerre com frases automáticas como “posso ajudar em algo mais?”."));
    // The last piece is empty only because the text ends in a line feed; without it the split
    // would give nine pieces.
    EXPECT_TRUE(linhas[9].isEmpty());
}
